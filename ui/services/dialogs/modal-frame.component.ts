import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';

/**
 * The layer every dialog sits in: a dark backdrop over the whole window and a
 * centred box. Only dialogs that allow it close from the backdrop.
 */
@Component({
  selector: 'app-modal-frame',
  template: `
    <div
      class="ruvo-modal-layer fixed inset-0 flex items-center justify-center p-4"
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
        class="ruvo-modal-box relative w-full rounded-box border border-[var(--ruvo-border)] bg-[var(--ruvo-surface-raised)] text-[var(--ruvo-text)] shadow-xl"
        [class.p-6]="padded()"
        [style.max-width]="maxWidth()"
      >
        <ng-content />
      </div>
    </div>
  `,
  styles: `
    .ruvo-modal-layer { z-index: 60; animation: ruvo-fade-in 150ms ease-out; }
    @keyframes ruvo-fade-in { from { opacity: 0; } to { opacity: 1; } }
    @media (prefers-reduced-motion: reduce) { .ruvo-modal-layer { animation: none; } }
  `,
  host: { class: 'contents' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ModalFrameComponent {
  readonly labelledBy = input.required<string>();
  readonly maxWidth = input('28rem');
  readonly padded = input(true);
  /** When set, the backdrop is a button with this accessible name. */
  readonly backdropLabel = input<string | null>(null);
  readonly backdropClick = output<void>();
}
