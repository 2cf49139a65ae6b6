import { DOCUMENT } from '@angular/common';
import { Injectable, inject } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import type { FileFilter } from '../../bridge/file-dialogs';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceCommands } from '../../bridge/workspace-commands';
import { EditorStore } from '../../session/editor-store';
import { SessionErrors } from '../../session/session-errors';
import { SessionPickers } from '../../session/session-pickers';
import { UNTITLED_NAME, WorkspaceStore } from '../../session/workspace-store';
import { inlineMathFonts, previewStyles, usedMathFonts } from './export-styles';
import { canRender } from './document-output';
import { RenderedCopies } from './rendered-copy';
import { SettingsStore } from '../settings/settings-store';
import { ThemeService } from '../theme.service';
import { pointLinksAtPrefixedIds } from './copy-fixups';
import { CopyPictures } from './copy-pictures';
import { buildStandaloneHtml, exportFileName, exportTitle, usesMath } from './standalone-html';

export const EXPORT_FILTERS: readonly FileFilter[] = [{ name: 'HTML', extensions: ['html', 'htm'] }];

/**
 * Exports the document as one standalone HTML file: the rendered, sanitised document with the
 * preview's styles, and KaTeX's with the fonts its formulas use when there is math. The desktop
 * app asks where (the system's save picker) and saves it like a document, atomically; a browser
 * downloads it.
 */
@Injectable({ providedIn: 'root' })
export class HtmlExporter {
  private readonly document = inject(DOCUMENT);
  private readonly bridge = inject(NativeBridge);
  private readonly commands = inject(WorkspaceCommands);
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly errors = inject(SessionErrors);
  private readonly pickers = inject(SessionPickers);
  private readonly pictures = inject(CopyPictures);
  private readonly settings = inject(SettingsStore);
  private readonly theme = inject(ThemeService);
  private readonly translate = inject(TranslateService);
  private readonly copies = inject(RenderedCopies);
  private exporting = false;

  async exportHtml(): Promise<void> {
    if (this.exporting || !canRender(this.workspace)) return;
    this.exporting = true;
    try {
      const path = this.workspace.activePath();
      const page = await this.page(path);
      const name = exportFileName(path, UNTITLED_NAME);
      if (!this.bridge.isDesktop) {
        this.download(name, page);
        return;
      }
      const folder = path ? path.slice(0, path.lastIndexOf('/') + 1) : '';
      const target = await this.pickers.pickExportTarget(folder + name, EXPORT_FILTERS);
      if (target === null) return;
      await this.commands.exportHtml(target, page);
    } catch (err) {
      this.errors.report(err);
    } finally {
      this.exporting = false;
    }
  }

  /** The whole page; the copy's stylesheets are read while it is still on the page. */
  private async page(path: string | null): Promise<string> {
    // An exported page is light whatever the window shows, unless the user chose its theme.
    const theme = this.settings.exportInWindowTheme() ? this.theme.resolvedTheme() : 'light';
    const copy = await this.copies.render(this.editor.content(), theme, this.pictures.forCopy());
    try {
      pointLinksAtPrefixedIds(copy.content);
      const body = copy.content.innerHTML;
      return buildStandaloneHtml({
        body,
        title: exportTitle(body, path, UNTITLED_NAME),
        lang: this.translate.getCurrentLang() || 'en',
        styles: previewStyles(this.document, copy.content),
        mathStyles: usesMath(body) ? await this.mathStyles(copy.content) : null,
      });
    } finally {
      copy.remove();
    }
  }

  private async mathStyles(content: HTMLElement): Promise<string | null> {
    const link = this.document.querySelector<HTMLLinkElement>('link[href="katex.css"]');
    if (!link) return null;
    try {
      const response = await fetch(link.href);
      if (!response.ok) return null;
      const read = async (url: string) => {
        const font = await fetch(url);
        return font.ok ? font.arrayBuffer() : null;
      };
      return await inlineMathFonts(await response.text(), usedMathFonts(content), link.href, read);
    } catch (err) {
      console.warn('ruvo: failed to read the math stylesheet for the export', err);
      return null;
    }
  }

  private download(name: string, page: string): void {
    const url = URL.createObjectURL(new Blob([page], { type: 'text/html' }));
    const anchor = this.document.createElement('a');
    anchor.href = url;
    anchor.download = name;
    anchor.style.display = 'none';
    this.document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}
