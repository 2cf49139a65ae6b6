import { inject, Injectable } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import type { Mermaid } from 'mermaid';
import type { HighlightTheme } from './code-highlighter';

/** Marks a diagram block that has been drawn (or tried), so a block is drawn once per paint. */
const DRAWN = 'data-ruvo-drawn';

/**
 * Draws fenced `mermaid` blocks as diagrams. The library is loaded only when a
 * painted document has such a block, runs at its strict security level (no
 * clicks, no scripts, labels as SVG text), and its SVG goes through the
 * preview's sanitiser before it is shown. A block that does not parse keeps
 * its source, with a note.
 */
@Injectable({ providedIn: 'root' })
export class MermaidDiagrams {
  private readonly translate = inject(TranslateService);
  private library: Promise<Mermaid | null> | null = null;
  private theme: HighlightTheme | null = null;
  private nextId = 0;
  /** Drawn SVG by theme and source, so a block painted again is not laid out again. */
  private readonly drawn = new Map<string, string>();

  /** Draws every not yet drawn diagram block inside `container`. */
  async drawIn(container: Element, theme: HighlightTheme, toSvgNodes: (svg: string) => Node[]): Promise<void> {
    const blocks = Array.from(container.querySelectorAll<HTMLElement>(`[data-ruvo-diagram="mermaid"]:not([${DRAWN}])`));
    if (blocks.length === 0) return;
    for (const block of blocks) block.setAttribute(DRAWN, '');
    const mermaid = await this.load();
    if (!mermaid) return;
    for (const block of blocks) {
      const pre = block.querySelector('pre');
      if (!pre || !block.isConnected) continue;
      const source = pre.textContent ?? '';
      const key = `${theme}\u0000${source}`;
      let svg = this.drawn.get(key);
      if (svg === undefined) {
        this.configure(mermaid, theme);
        const id = `ruvo-mermaid-${this.nextId++}`;
        try {
          svg = (await mermaid.render(id, source)).svg;
        } catch {
          block.ownerDocument.getElementById(`d${id}`)?.remove();
          const note = block.ownerDocument.createElement('div');
          note.className = 'ruvo-diagram-error';
          note.textContent = this.translate.instant('preview.diagramFailed');
          block.appendChild(note);
          continue;
        }
        this.drawn.set(key, svg);
      }
      const figure = block.ownerDocument.createElement('div');
      figure.className = 'ruvo-diagram';
      figure.append(...toSvgNodes(svg));
      pre.replaceWith(figure);
    }
  }

  private configure(mermaid: Mermaid, theme: HighlightTheme): void {
    if (this.theme === theme) return;
    this.theme = theme;
    mermaid.initialize({
      startOnLoad: false,
      securityLevel: 'strict',
      htmlLabels: false,
      suppressErrorRendering: true,
      theme: theme === 'dark' ? 'dark' : 'default',
    });
  }

  private load(): Promise<Mermaid | null> {
    this.library ??= import('mermaid').then(
      (module) => module.default,
      (error: unknown) => {
        console.warn('ruvo: failed to load the diagram library', error);
        return null;
      },
    );
    return this.library;
  }
}
