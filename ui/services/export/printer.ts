import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { EditorStore } from '../../session/editor-store';
import { SessionErrors } from '../../session/session-errors';
import { WorkspaceStore } from '../../session/workspace-store';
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
  private printing = false;

  async print(): Promise<void> {
    if (this.printing || !canRender(this.workspace)) return;
    this.printing = true;
    try {
      // Paper is light whatever the theme.
      const copy = await this.copies.render(this.editor.content(), 'light');
      try {
        if (this.bridge.isDesktop) await this.bridge.invoke('print:print');
        else window.print();
      } finally {
        copy.remove();
      }
    } catch (err) {
      this.errors.report(err);
    } finally {
      this.printing = false;
    }
  }
}
