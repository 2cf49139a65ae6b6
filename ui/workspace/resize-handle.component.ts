import { ChangeDetectionStrategy, Component, effect, input, output, signal } from '@angular/core';

/** A vertical separator that resizes the panel beside it by pointer or keyboard. */
@Component({
  selector: 'app-resize-handle',
  template: '',
  host: {
    role: 'separator',
    tabindex: '0',
    'aria-orientation': 'vertical',
    '[attr.aria-label]': 'label()',
    '[attr.aria-valuenow]': 'value()',
    '[attr.aria-valuemin]': 'min()',
    '[attr.aria-valuemax]': 'max()',
    '[class.ruvo-dragging]': 'dragging()',
    class: 'ruvo-resize-handle',
    '(pointerdown)': 'onPointerDown($event)',
    '(pointermove)': 'onPointerMove($event)',
    '(pointerup)': 'onPointerEnd($event)',
    '(pointercancel)': 'onPointerEnd($event)',
    '(keydown)': 'onKeyDown($event)',
    '(dblclick)': 'resetRequested.emit()',
  },
  styles: `
    :host {
      display: block;
      cursor: col-resize;
      touch-action: none;
      background: transparent;
      transition: background-color 100ms;
    }
    :host(:hover), :host(:focus-visible) { background: color-mix(in srgb, var(--ruvo-link-focus) 25%, transparent); }
    :host(.ruvo-dragging) { background: color-mix(in srgb, var(--ruvo-link-focus) 50%, transparent); }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ResizeHandleComponent {
  readonly label = input('');
  readonly value = input.required<number>();
  readonly min = input(180);
  readonly max = input(480);
  readonly step = input(16);

  readonly resized = output<number>();
  readonly resizeEnded = output<void>();
  readonly resetRequested = output<void>();
  readonly draggingChange = output<boolean>();

  protected readonly dragging = signal(false);
  private startX = 0;
  private startValue = 0;
  /**
   * The width last asked for. Key repeat can outrun change detection, so each
   * step starts from here rather than from an input that has not caught up.
   */
  private latest = 0;

  constructor() {
    effect(() => (this.latest = this.value()));
  }

  private clamp(width: number): number {
    return Math.min(this.max(), Math.max(this.min(), Math.round(width)));
  }

  protected onPointerDown(event: PointerEvent): void {
    if (event.button !== 0) return;
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    this.startX = event.clientX;
    this.startValue = this.value();
    this.dragging.set(true);
    this.draggingChange.emit(true);
    event.preventDefault();
  }

  protected onPointerMove(event: PointerEvent): void {
    if (!this.dragging()) return;
    this.resized.emit(this.clamp(this.startValue + (event.clientX - this.startX)));
  }

  protected onPointerEnd(event: PointerEvent): void {
    if (!this.dragging()) return;
    const element = event.currentTarget as Element;
    if (element.hasPointerCapture?.(event.pointerId)) element.releasePointerCapture(event.pointerId);
    this.dragging.set(false);
    this.draggingChange.emit(false);
    this.resizeEnded.emit();
  }

  protected onKeyDown(event: KeyboardEvent): void {
    const direction = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (direction === 0) return;
    event.preventDefault();
    this.latest = this.clamp(this.latest + direction * this.step());
    this.resized.emit(this.latest);
    this.resizeEnded.emit();
  }
}
