import { ChangeDetectionStrategy, Component, ViewEncapsulation } from '@angular/core';

/**
 * A copy of the rendered document at the end of the page, for printing and exporting. It is
 * hidden on screen and, in print, the only thing shown: the page prints the document, never the
 * window. It brings the preview's stylesheet with it, so it renders the same when the preview is
 * not on the page (the editor-only view).
 */
@Component({
  selector: 'app-print-copy',
  template: '<div class="ruvo-preview"></div>',
  styleUrls: ['../markdown/markdown-preview.css', './print-copy.css'],
  encapsulation: ViewEncapsulation.None,
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'ruvo-print-root' },
})
export class PrintCopyComponent {}
