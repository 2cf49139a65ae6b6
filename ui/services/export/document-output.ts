import { Injectable, Injector, inject } from '@angular/core';
import { WorkspaceStore } from '../../session/workspace-store';

/** Whether the open document renders (Markdown or plain text), and so can be printed and exported. */
export function canRender(workspace: WorkspaceStore): boolean {
  return workspace.hasDocument() && workspace.supportsPreview();
}

/**
 * Printing and HTML export as the menu and the keys start them. Both need the whole Markdown
 * renderer, which the page loads only with the preview, so their code loads on first use and
 * never at start-up.
 */
@Injectable({ providedIn: 'root' })
export class DocumentOutput {
  private readonly injector = inject(Injector);
  private readonly workspace = inject(WorkspaceStore);

  canRender(): boolean {
    return canRender(this.workspace);
  }

  async print(): Promise<void> {
    if (!this.canRender()) return;
    const { Printer } = await import('./printer');
    await this.injector.get(Printer).print();
  }

  async exportHtml(): Promise<void> {
    if (!this.canRender()) return;
    const { HtmlExporter } = await import('./html-exporter');
    await this.injector.get(HtmlExporter).exportHtml();
  }
}
