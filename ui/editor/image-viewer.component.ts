import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** One image, scaled down to fit the pane and never up beyond its own size. */
@Component({
  selector: 'app-image-viewer',
  template: `
    @if (src(); as url) {
      <img class="max-h-full max-w-full object-contain" [src]="url" [alt]="name() ?? ''" />
    }
  `,
  host: { class: 'flex h-full w-full items-center justify-center overflow-hidden bg-[var(--ruvo-surface)] p-4' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ImageViewerComponent {
  readonly src = input<string | null>(null);
  readonly name = input<string | null | undefined>(undefined);
}
