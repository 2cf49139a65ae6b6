import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterNextRender, inject, input, output } from '@angular/core';
import { tabbables } from '../keyboard/focusables';

/**
 * How dialogs stack. A panel (settings, updates) can ask a question of the session, and the
 * session's questions (unsaved changes, delete) can come up while a panel is open, so a question
 * always sits above every panel, whichever opened first.
 */
export type ModalLayer = 'panel' | 'question';

export const MODAL_Z_INDEX: Readonly<Record<ModalLayer, number>> = { panel: 60, question: 70 };

/**
 * The layer every dialog sits in: a dark backdrop over the whole window and a
 * centred box. Only dialogs that allow it close from the backdrop. On opening, the
 * focus moves into the box: to the control marked `data-autofocus` (the safe choice), else the
 * box; on closing it goes back where it was. While it is the topmost dialog the focus stays in
 * the box: Tab and Shift+Tab go round its controls, focus that lands outside (a click, a key the
 * page handles) is brought back, and Escape emits `cancel`. Every modal dialog is drawn in one.
 */
@Component({
  selector: 'app-modal-frame',
  template: `
    <div
      class="ruvo-modal-layer fixed inset-0 flex items-center justify-center p-4"
      [style.z-index]="zIndex[layer()]"
      [attr.data-layer]="layer()"
      role="dialog"
      aria-modal="true"
      [attr.aria-labelledby]="labelledBy()"
      (keydown)="onKeyDown($event)"
    >
      @if (backdropLabel(); as label) {
        <!-- Out of the Tab order: the box's own close button does the same for the keyboard. -->
        <button type="button" tabindex="-1" class="absolute inset-0 cursor-default bg-[#0006]" [attr.aria-label]="label" data-testid="modal-backdrop" (click)="backdropClick.emit()"></button>
      } @else {
        <div class="absolute inset-0 bg-[#0006]" data-testid="modal-backdrop"></div>
      }
      <div
        tabindex="-1"
        class="ruvo-modal-box relative outline-none w-full rounded-box border border-[var(--ruvo-border)] bg-[var(--ruvo-surface-raised)] text-[var(--ruvo-text)] shadow-xl"
        [class.p-6]="padded()"
        [style.max-width]="maxWidth()"
      >
        <ng-content />
      </div>
    </div>
  `,
  styles: `
    .ruvo-modal-layer { animation: ruvo-fade-in 150ms ease-out; }
    @keyframes ruvo-fade-in { from { opacity: 0; } to { opacity: 1; } }
    @media (prefers-reduced-motion: reduce) { .ruvo-modal-layer { animation: none; } }
  `,
  host: { class: 'contents', '(document:keydown.escape)': 'onEscape($event)', '(document:focusin)': 'onFocusIn($event)' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ModalFrameComponent {
  readonly labelledBy = input.required<string>();
  readonly layer = input<ModalLayer>('panel');
  readonly maxWidth = input('28rem');
  readonly padded = input(true);
  /** When set, the backdrop is a button with this accessible name. */
  readonly backdropLabel = input<string | null>(null);
  readonly backdropClick = output<void>();
  /** Escape was pressed while this is the topmost dialog: the dialog's way out without acting. */
  readonly cancel = output<void>();

  protected readonly zIndex = MODAL_Z_INDEX;
  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);

  constructor() {
    let before: Element | null = null;
    afterNextRender(() => {
      const own = this.layerElement();
      if (own === null || this.isCovered(own)) {
        return;
      }
      before = document.activeElement;
      this.focusStart();
    });
    // The focus goes back where it was, so a question answered over a panel returns to it.
    inject(DestroyRef).onDestroy(() => {
      if (before instanceof HTMLElement && before.isConnected) {
        before.focus();
      }
    });
  }

  protected onKeyDown(event: KeyboardEvent): void {
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    const box = this.boxElement();
    if (box === null) return;
    const stops = tabbables(box);
    event.preventDefault();
    if (stops.length === 0) {
      box.focus();
      return;
    }
    const at = stops.indexOf(document.activeElement as HTMLElement);
    const next = event.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at < 0 || at === stops.length - 1 ? 0 : at + 1;
    stops[next].focus();
  }

  protected onEscape(event: Event): void {
    const own = this.layerElement();
    if (own === null || event.defaultPrevented || this.isCovered(own)) return;
    event.preventDefault();
    this.cancel.emit();
  }

  /** Focus that reached the page behind the topmost dialog comes back into it. */
  protected onFocusIn(event: FocusEvent): void {
    const own = this.layerElement();
    const target = event.target;
    if (own === null || !(target instanceof Node) || own.contains(target) || this.isCovered(own)) return;
    this.focusStart();
  }

  private focusStart(): void {
    const box = this.boxElement();
    (box?.querySelector<HTMLElement>('[data-autofocus]') ?? box)?.focus();
  }

  private layerElement(): HTMLElement | null {
    return this.host.nativeElement.querySelector<HTMLElement>('.ruvo-modal-layer');
  }

  private boxElement(): HTMLElement | null {
    return this.host.nativeElement.querySelector<HTMLElement>('.ruvo-modal-box');
  }

  /**
   * Another open dialog sits above this one and keeps the focus: one of a higher layer, or one of
   * the same layer drawn later.
   */
  private isCovered(own: HTMLElement): boolean {
    const mine = MODAL_Z_INDEX[this.layer()];
    const layers = [...document.querySelectorAll<HTMLElement>('.ruvo-modal-layer')];
    const index = layers.indexOf(own);
    return layers.some((layer, i) => {
      const other = MODAL_Z_INDEX[layer.dataset['layer'] as ModalLayer] ?? 0;
      return layer !== own && (other > mine || (other === mine && i > index));
    });
  }
}
