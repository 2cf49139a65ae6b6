import { inject, Injectable } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { loadShikiHighlighter } from './code-highlighter';
import type { BlockSource } from './markdown-block-renderer';
import { MarkdownRenderEngine } from './markdown-render-engine';
import { WorkerBlockSource } from './worker-block-source';
import { connectDocumentService } from '../document-worker/document-worker';

/** The preview's channel to the document worker, or nothing where workers are not available. */
function startWorker(): BlockSource | undefined {
  const channel = connectDocumentService('preview');
  return channel ? new WorkerBlockSource(channel) : undefined;
}

/**
 * The page's one Markdown renderer; texts come from the active language's
 * table. Parsing, rendering and highlighting run in a worker, sanitising on
 * the page.
 */
@Injectable({ providedIn: 'root' })
export class MarkdownRenderer extends MarkdownRenderEngine {
  constructor() {
    const translate = inject(TranslateService);
    super({
      copyLabel: () => translate.instant('preview.copy'),
      blockedImageLabel: (alt) => translate.instant('preview.imageBlocked', { alt }),
      controlLabels: {
        copyCode: (language) => translate.instant('preview.copyCode', { language }),
        backToReference: (number) => translate.instant('preview.backToReference', { number }),
      },
      loadHighlighter: loadShikiHighlighter,
      blocks: startWorker(),
    });
  }
}
