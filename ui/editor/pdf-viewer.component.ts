import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { DomSanitizer } from '@angular/platform-browser';

/** A PDF shown by the web view's own PDF display. */
@Component({
  selector: 'app-pdf-viewer',
  template: `
    @if (trusted(); as url) {
      <embed class="block h-full w-full" type="application/pdf" [src]="url" />
    }
  `,
  host: { class: 'block h-full w-full' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PdfViewerComponent {
  readonly src = input<string | null>(null);
  private readonly sanitizer = inject(DomSanitizer);
  /** The address is an object URL this UI made from the file's bytes, so it may be embedded. */
  protected readonly trusted = computed(() => {
    const src = this.src();
    return src ? this.sanitizer.bypassSecurityTrustResourceUrl(src) : null;
  });
}
