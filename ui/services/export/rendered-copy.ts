import { DOCUMENT } from '@angular/common';
import { EnvironmentInjector, Injectable, createComponent, inject } from '@angular/core';
import type { HighlightTheme } from '../markdown/code-highlighter';
import { MarkdownRenderer } from '../markdown/markdown-renderer';
import { MathStylesheet } from '../markdown/math-stylesheet';
import { MermaidDiagrams } from '../markdown/mermaid-diagrams';
import { usedMathFonts } from './export-styles';
import { PrintCopyComponent } from './print-copy.component';
import { usesMath } from './standalone-html';
import { PictureReader, embedLocalPictures } from './copy-fixups';

/** A rendered copy of the document on the page; remove it once printed or exported. */
export interface RenderedCopy {
  /** The rendered document: sanitised, highlighted, math typeset, diagrams drawn. */
  readonly content: HTMLElement;
  remove(): void;
}

/** Resolves once `link` has loaded or failed. */
function loaded(link: HTMLLinkElement | null): Promise<void> {
  if (!link || link.sheet) return Promise.resolve();
  return new Promise((resolve) => {
    link.addEventListener('load', () => resolve(), { once: true });
    link.addEventListener('error', () => resolve(), { once: true });
  });
}

/**
 * Renders a document completely, whether or not the preview shows it: every block highlighted,
 * the math typeset with its stylesheet loaded, the diagrams drawn and the fonts ready. The copy
 * is what a print shows and what an export saves.
 */
@Injectable({ providedIn: 'root' })
export class RenderedCopies {
  private readonly document = inject(DOCUMENT);
  private readonly injector = inject(EnvironmentInjector);
  private readonly renderer = inject(MarkdownRenderer);
  private readonly mathStylesheet = inject(MathStylesheet);
  private readonly diagrams = inject(MermaidDiagrams);

  /**
   * `pictures`: the document's own pictures go in (the preview shows them), read through `read`
   * relative to `documentPath`. The copy is in the light theme: paper and exported pages are
   * light whatever the window shows.
   */
  async render(
    source: string,
    theme: HighlightTheme,
    pictures: { readonly documentPath: string | null; readonly read: PictureReader } | null = null,
  ): Promise<RenderedCopy> {
    const ref = createComponent(PrintCopyComponent, { environmentInjector: this.injector });
    const host = ref.location.nativeElement as HTMLElement;
    host.setAttribute('data-theme', theme === 'dark' ? 'ruvo-dark' : 'ruvo-light');
    const remove = () => {
      host.remove();
      ref.destroy();
    };
    this.document.body.appendChild(host);
    try {
      const content = host.querySelector<HTMLElement>('.ruvo-preview')!;
      const { html } = await this.renderer.render(source, theme);
      content.innerHTML = html;
      if (usesMath(html)) {
        this.mathStylesheet.ensure();
        await loaded(this.document.querySelector<HTMLLinkElement>('link[href="katex.css"]'));
        await this.loadMathFonts(content);
      }
      await this.diagrams.drawIn(content, theme, (svg) => this.renderer.toSvgNodes(svg));
      if (pictures) await embedLocalPictures(content, pictures.documentPath, pictures.read);
      await this.document.fonts?.ready;
      return { content, remove };
    } catch (error) {
      remove();
      throw error;
    }
  }

  /**
   * The copy is hidden on screen, so nothing has asked for the formulas' fonts yet; a print that
   * lays the page out before they arrive would show blanks where the math is.
   */
  private async loadMathFonts(content: HTMLElement): Promise<void> {
    const fonts = this.document.fonts;
    if (!fonts) return;
    const loads = Array.from(usedMathFonts(content), (key) => {
      const [family, style, weight] = key.split('|');
      return fonts.load(`${style} ${weight} 16px ${family}`).catch(() => []);
    });
    await Promise.all(loads);
  }
}
