import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterNextRender, inject, input, output } from '@angular/core';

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
 * focus moves into the box: to the control marked `data-autofocus`, else the box.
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
    >
      @if (backdropLabel(); as label) {
        <button type="button" class="absolute inset-0 cursor-default bg-[#0006]" [attr.aria-label]="label" data-testid="modal-backdrop" (click)="backdropClick.emit()"></button>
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
  host: { class: 'contents' },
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

  protected readonly zIndex = MODAL_Z_INDEX;

  constructor() {
    const host: ElementRef<HTMLElement> = inject(ElementRef);
    let before: Element | null = null;
    afterNextRender(() => {
      const own = host.nativeElement.querySelector<HTMLElement>('.ruvo-modal-layer');
      if (own === null || this.isCovered(own)) {
        return;
      }
      before = document.activeElement;
      const box = own.querySelector<HTMLElement>('.ruvo-modal-box');
      (box?.querySelector<HTMLElement>('[data-autofocus]') ?? box)?.focus();
    });
    // The focus goes back where it was, so a question answered over a panel returns to it.
    inject(DestroyRef).onDestroy(() => {
      if (before instanceof HTMLElement && before.isConnected) {
        before.focus();
      }
    });
  }

  /** Another open dialog sits above this one; it keeps the focus. */
  private isCovered(own: HTMLElement): boolean {
    const mine = MODAL_Z_INDEX[this.layer()];
    return [...document.querySelectorAll<HTMLElement>('.ruvo-modal-layer')].some((layer) => {
      const other = MODAL_Z_INDEX[layer.dataset['layer'] as ModalLayer] ?? 0;
      return layer !== own && other > mine;
    });
  }
}
