/**
 * Shows a passing label on a button ("Copied") and puts the button's own label back after a
 * while. A second flash before the first has passed starts the time again and still returns to
 * the button's own label, never to the passing one.
 */
export class LabelFlash {
  private readonly shown = new WeakMap<HTMLElement, { readonly label: string | null; readonly timer: ReturnType<typeof setTimeout> }>();

  constructor(private readonly durationMs: number) {}

  show(button: HTMLElement, text: string): void {
    const previous = this.shown.get(button);
    if (previous !== undefined) {
      clearTimeout(previous.timer);
    }
    const label = previous !== undefined ? previous.label : button.textContent;
    button.textContent = text;
    const timer = setTimeout(() => {
      this.shown.delete(button);
      button.textContent = label;
    }, this.durationMs);
    this.shown.set(button, { label, timer });
  }
}
