import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  effect,
  inject,
  input,
  untracked,
  viewChild,
  ViewEncapsulation,
} from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslateService } from '@ngx-translate/core';
import type { HighlightTheme } from './code-highlighter';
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
  host: { '(click)': 'onClick($event)' },
})
export class MarkdownPreviewComponent {
  readonly source = input.required<string>();
  readonly theme = input.required<HighlightTheme>();
  readonly followProgress = input(0);

  private readonly renderer = inject(MarkdownRenderer);
  private readonly translate = inject(TranslateService);
  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);
  private readonly content = viewChild.required<ElementRef<HTMLElement>>('content');
  private readonly language = toSignal(this.translate.onLangChange, { initialValue: null });

  private codes: string[] = [];
  private renderToken = 0;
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
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.renderNow(source, theme);
    }, RENDER_DELAY_MS);
  }

  private async renderNow(source: string, theme: HighlightTheme): Promise<void> {
    const token = ++this.renderToken;
    const result = await this.renderer.render(source, theme);
    if (token !== this.renderToken) return;
    this.codes = result.codes;
    this.content().nativeElement.innerHTML = result.html;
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
    const label = button.textContent;
    button.textContent = this.translate.instant('preview.copied');
    setTimeout(() => (button.textContent = label), COPIED_LABEL_MS);
  }
}
