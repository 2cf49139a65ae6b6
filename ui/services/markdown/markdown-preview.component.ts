import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  effect,
  inject,
  input,
  signal,
  untracked,
  viewChild,
  ViewEncapsulation,
} from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslateService } from '@ngx-translate/core';
import type { HighlightTheme } from './code-highlighter';
import { BlockPainter, PaintQueue } from './block-patch';
import { LabelFlash } from './label-flash';
import { yieldToEventLoop } from './yield';
import { PAINT_BATCH_CHARS, PAINT_SLICE_MS } from './paint-budget';
import type { PreviewBlock } from './markdown-render-engine';
import { MarkdownRenderer } from './markdown-renderer';

export const RENDER_DELAY_MS = 300;
export const COPIED_LABEL_MS = 1200;

/**
 * The rendered document. The host element is the scroll container; renders
 * wait for a 300 ms pause and a result that a newer render overtook is dropped.
 */
@Component({
  selector: 'app-markdown-preview',
  template: '<div #content class="ruvo-preview"></div>',
  styleUrl: './markdown-preview.css',
  encapsulation: ViewEncapsulation.None,
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(click)': 'onClick($event)', '[attr.aria-busy]': 'busy()', '[attr.data-rendered-in]': 'renderedIn()' },
})
export class MarkdownPreviewComponent {
  readonly source = input.required<string>();
  readonly theme = input.required<HighlightTheme>();
  readonly followProgress = input(0);

  private readonly renderer = inject(MarkdownRenderer);
  private readonly translate = inject(TranslateService);
  private readonly copied = new LabelFlash(COPIED_LABEL_MS);
  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);
  private readonly content = viewChild.required<ElementRef<HTMLElement>>('content');
  private readonly language = toSignal(this.translate.onLangChange, { initialValue: null });

  /** A render is waiting or running: the content is not yet the document's. */
  protected readonly busy = signal(true);
  /** Where the latest blocks were rendered: the worker, or the page when the worker is unavailable. */
  protected readonly renderedIn = signal<'worker' | 'page' | null>(null);
  private codes: string[] = [];
  private renderToken = 0;
  /** Keeps the content element equal to the latest blocks, changing only what changed. */
  private paints: PaintQueue | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor() {
    effect(() => {
      const source = this.source();
      const theme = this.theme();
      this.language();
      untracked(() => this.schedule(source, theme));
    });
    effect(() => {
      const progress = this.followProgress();
      const element = this.host.nativeElement;
      const range = element.scrollHeight - element.clientHeight;
      if (range > 0) element.scrollTop = progress * range;
    });
    inject(DestroyRef).onDestroy(() => this.cancelTimer());
  }

  private schedule(source: string, theme: HighlightTheme): void {
    this.cancelTimer();
    this.busy.set(true);
    this.timer = setTimeout(() => {
      this.timer = null;
      const rendering = this.renderNow(source, theme);
      const token = this.renderToken;
      void rendering.finally(() => {
        if (this.timer === null && token === this.renderToken) this.busy.set(false);
      });
    }, RENDER_DELAY_MS);
  }

  /**
   * Shows the document at once with the highlighting that is ready, then, if
   * blocks wait for the highlighter, shows them again once they are highlighted,
   * unless a newer render has started meanwhile.
   */
  private async renderNow(source: string, theme: HighlightTheme): Promise<void> {
    const token = ++this.renderToken;
    const current = () => token === this.renderToken;
    // An empty page shows a long document's top while the rest is still being rendered.
    let result = await this.renderer.renderBlocks(source, theme, this.paintQueue().streamTop(current));
    if (token !== this.renderToken) return;
    this.renderedIn.set(this.renderer.renderedIn);
    this.codes = result.codes;
    if (!(await this.apply(result.blocks, token)) || result.pending.length === 0) return;
    const changed = await this.renderer.highlightPending(result.pending);
    if (!changed || token !== this.renderToken) return;
    result = await this.renderer.renderBlocks(source, theme);
    if (token !== this.renderToken) return;
    this.codes = result.codes;
    await this.apply(result.blocks, token);
  }

  /** Puts the blocks on the page; stops (false) when a newer render has started. */
  private apply(blocks: readonly PreviewBlock[], token: number): Promise<boolean> {
    return this.paintQueue().paint(blocks, () => token === this.renderToken);
  }

  private paintQueue(): PaintQueue {
    this.paints ??= new PaintQueue(
      new BlockPainter(this.content().nativeElement, (htmls) => this.renderer.toNodes(htmls), {
        sliceMs: PAINT_SLICE_MS,
        batchChars: PAINT_BATCH_CHARS,
        yieldTask: yieldToEventLoop,
        now: () => performance.now(),
      }),
    );
    return this.paints;
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  protected onClick(event: MouseEvent): void {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    const copyButton = target.closest<HTMLElement>('[data-ruvo-copy]');
    if (copyButton) {
      event.preventDefault();
      void this.copyBlock(copyButton);
      return;
    }
    const link = target.closest('a');
    const href = link?.getAttribute('href');
    if (link && href !== null && href !== undefined && !href.startsWith('#')) {
      // Links never navigate the window away from the editor.
      event.preventDefault();
    }
  }

  private async copyBlock(button: HTMLElement): Promise<void> {
    const code = this.codes[Number(button.dataset['ruvoCopy'])];
    if (code === undefined) return;
    try {
      await navigator.clipboard.writeText(code);
    } catch {
      return;
    }
    this.copied.show(button, this.translate.instant('preview.copied') as string);
  }
}
