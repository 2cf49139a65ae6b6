import { DOCUMENT } from '@angular/common';
import { Injectable, inject } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { EditorStore } from '../../session/editor-store';
import { SessionErrors } from '../../session/session-errors';
import { UNTITLED_NAME, WorkspaceStore } from '../../session/workspace-store';
import { prepareForPaper } from './copy-fixups';
import { CopyPictures } from './copy-pictures';
import { exportBaseName, exportTitle } from './standalone-html';
import { canRender } from './document-output';
import { RenderedCopies } from './rendered-copy';

/**
 * Prints the rendered document, never the window, also when the preview is hidden: a rendered
 * copy goes on the page, whose print stylesheet shows only that copy, for as long as the print
 * takes. The desktop app prints through the system's print dialog (its "Print to File" makes a
 * PDF); a browser through its own.
 */
@Injectable({ providedIn: 'root' })
export class Printer {
  private readonly bridge = inject(NativeBridge);
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly errors = inject(SessionErrors);
  private readonly copies = inject(RenderedCopies);
  private readonly pictures = inject(CopyPictures);
  private readonly translate = inject(TranslateService);
  private readonly document = inject(DOCUMENT);
  private printing = false;

  async print(): Promise<void> {
    if (this.printing || !canRender(this.workspace)) return;
    this.printing = true;
    try {
      // Paper is light whatever the theme.
      const copy = await this.copies.render(this.editor.content(), 'light', this.pictures.forCopy());
      const path = this.workspace.activePath();
      const title = exportTitle(copy.content.innerHTML, path, UNTITLED_NAME);
      prepareForPaper(copy.content, {
        done: String(this.translate.instant('preview.taskDone')),
        open: String(this.translate.instant('preview.taskOpen')),
      });
      // The page's title names the print job and the PDF's title.
      const before = this.document.title;
      this.document.title = title;
      try {
        if (this.bridge.isDesktop) await this.bridge.invoke('print:print', { fileName: exportBaseName(path) ?? UNTITLED_NAME });
        else window.print();
      } finally {
        this.document.title = before;
        copy.remove();
      }
    } catch (err) {
      this.errors.report(err);
    } finally {
      this.printing = false;
    }
  }
}
