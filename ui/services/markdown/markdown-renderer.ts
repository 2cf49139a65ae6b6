import { inject, Injectable } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownRenderEngine } from './markdown-render-engine';

/** The page's one Markdown renderer; texts come from the active language's table. */
@Injectable({ providedIn: 'root' })
export class MarkdownRenderer extends MarkdownRenderEngine {
  constructor() {
    const translate = inject(TranslateService);
    super({
      copyLabel: () => translate.instant('preview.copy'),
      blockedImageLabel: (alt) => translate.instant('preview.imageBlocked', { alt }),
      loadHighlighter: loadShikiHighlighter,
    });
  }
}
