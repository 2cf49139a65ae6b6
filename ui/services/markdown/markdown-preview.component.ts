import {
  ChangeDetectionStrategy,
  Component,
  computed,
  DestroyRef,
  ElementRef,
  effect,
  inject,
  input,
  output,
  signal,
  untracked,
  viewChild,
  ViewEncapsulation,
} from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { TranslateService } from '@ngx-translate/core';
import { WorkspaceCommands } from '../../bridge/workspace-commands';
import type { HighlightTheme } from './code-highlighter';
import { BlockPainter, PaintQueue } from './block-patch';
import { LabelFlash } from './label-flash';
import { yieldToEventLoop } from './yield';
import { PAINT_BATCH_CHARS, PAINT_SLICE_MS, SKELETON_DOCUMENT_LIMIT, SKELETON_SLICE_MS } from './paint-budget';
import type { BlockRender, OutlineHeading, PreviewBlock } from './markdown-render-engine';
import { MarkdownRenderer } from './markdown-renderer';
import { MathStylesheet } from './math-stylesheet';
import { MermaidDiagrams } from './mermaid-diagrams';
import { DEFERRED_CLASS, DeferredBlocks, IdleSlices, scrollViewport } from './deferred-blocks';
import { BLOCK_CONTROLS, SKELETON_CLASS, TWIN_ATTRIBUTE } from './accessible-skeleton';
import { findTextRanges, htmlMayHold } from './text-find';
import { DOCUMENT_ID_PREFIX } from './preview-sanitizer';
import { LocalImages, SHOW_IMAGES_ATTRIBUTE } from './local-images';
import { LineAnchor, lineForOffset, LineTarget, offsetForLine } from './scroll-sync';
import { QuietTime } from '../quiet-time';
import { PAUSE_WORK } from '../pause-work';

export const RENDER_DELAY_MS = 300;
export const COPIED_LABEL_MS = 1200;

/**
 * The rendered document. The host element is the scroll container; renders
 * wait for a 300 ms pause (on a document whose render takes longer, a pause as
 * long as the last render took) and a result that a newer render overtook is dropped.
 *
 * Scrolling follows the code editor by source line, both ways: `followLine`
 * brings a line to the top, and scrolling here reports the top line through
 * `topLine`. A scroll this component made itself is not reported back, so the
 * two panes never chase each other.
 *
 * The user's own pictures (beside the document) are put in after a paint,
 * while `localImages` is on; while it is off, their notes offer to turn it on
 * through `showLocalImages`, if `offerLocalImages`.
 */
@Component({
  selector: 'app-markdown-preview',
  template: '<div #content class="ruvo-preview"></div>',
  styleUrl: './markdown-preview.css',
  encapsulation: ViewEncapsulation.None,
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    // A named region the keyboard can reach and scroll (F6 comes here).
    role: 'region',
    tabindex: '0',
    '[attr.aria-label]': 'label()',
    '(click)': 'onClick($event)',
    '(focusin)': 'onFocusIn($event)',
    '(scroll)': 'onScroll()',
    '[attr.aria-busy]': 'busy()',
    '[attr.data-rendered-in]': 'renderedIn()',
  },
})
export class MarkdownPreviewComponent {
  readonly source = input.required<string>();
  readonly theme = input.required<HighlightTheme>();
  readonly followLine = input<LineTarget | null>(null);
  /** The document's path, against which relative picture sources are read; null while untitled. */
  readonly documentPath = input<string | null>(null);
  readonly localImages = input(false);
  readonly offerLocalImages = input(false);
  /** The user asked, from a blocked picture, to see the pictures beside the document. */
  readonly showLocalImages = output<void>();
  readonly topLine = output<number>();
  /** The document's headings, from the same parse as the blocks; sent when a render is on the page. */
  readonly outline = output<OutlineHeading[]>();
  /** A link other than a `#fragment` of this document was clicked: its address as written. */
  readonly linkClicked = output<string>();
  /** A heading (or note) to bring to the top once the document is on the page: where a link led. */
  readonly jumpTo = input<string | null>(null);
  /** The `jumpTo` fragment was looked for in a painted document. */
  readonly jumped = output<void>();

  private readonly renderer = inject(MarkdownRenderer);
  private readonly mathStylesheet = inject(MathStylesheet);
  private readonly diagrams = inject(MermaidDiagrams);
  private readonly translate = inject(TranslateService);
  private readonly copied = new LabelFlash(COPIED_LABEL_MS);
  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);
  private readonly content = viewChild.required<ElementRef<HTMLElement>>('content');
  private readonly language = toSignal(this.translate.onLangChange, { initialValue: null });
  private readonly pictures = new LocalImages({
    files: localImageFiles(inject(WorkspaceCommands)),
    showLabel: () => this.translate.instant('preview.showLocalImages') as string,
  });

  /** The region's accessible name, in the interface language. */
  protected readonly label = computed(() => {
    this.language();
    return this.translate.instant('preview.label') as string;
  });
  /** A render is waiting or running: the content is not yet the document's. */
  protected readonly busy = signal(true);
  /** Where the latest blocks were rendered: the worker, or the page when the worker is unavailable. */
  protected readonly renderedIn = signal<'worker' | 'page' | null>(null);
  private codes: string[] = [];
  private renderToken = 0;
  /** Keeps the content element equal to the latest blocks, changing only what changed. */
  private paints: PaintQueue | null = null;
  /** Blocks of a long document wait unsanitised until they come near the view; null where that cannot be followed. */
  private deferred: DeferredBlocks | null = null;
  private resizes: ResizeObserver | null = null;
  /** The theme of the latest paint, for diagrams that come into view later. */
  private paintedTheme: HighlightTheme | null = null;
  /** Cancels the render waiting for its pause; null when none waits. */
  private cancelWait: (() => void) | null = null;
  private readonly quiet = new QuietTime(RENDER_DELAY_MS);
  /** The scroll offset this component set last, until its scroll event has been seen. */
  private ownScrollTop: number | null = null;
  /** The line the editor asked for, kept while the editor leads so paints can put it back in place. */
  private followedLine: LineTarget | null = null;
  /** The heading or note a link went to, kept at the top the same way until the user scrolls. */
  private followedElement: Element | null = null;
  /** Skeleton building that waits for the render to end: it would only make the render take longer. */
  private waitingSlice: ((timeLeft: () => number) => void) | null = null;

  constructor() {
    effect(() => {
      const source = this.source();
      const theme = this.theme();
      this.language();
      untracked(() => this.schedule(source, theme));
    });
    effect(() => {
      const target = this.followLine();
      if (target === null) return;
      this.followedLine = target;
      this.followedElement = null;
      untracked(() => this.scrollToLine(target));
    });
    effect(() => {
      this.documentPath();
      this.localImages();
      this.offerLocalImages();
      untracked(() => this.updatePictures());
    });
    inject(DestroyRef).onDestroy(() => {
      this.cancelTimer();
      this.pictures.dispose();
      this.resizes?.disconnect();
    });
  }

  private schedule(source: string, theme: HighlightTheme): void {
    this.cancelTimer();
    this.busy.set(true);
    // The pause is for typing: an empty preview (the document just opened) renders at once.
    const empty = !this.host.nativeElement.querySelector('.ruvo-preview > *');
    const render = () => {
      this.cancelWait = null;
      const ran = this.quiet.start();
      const rendering = this.renderNow(source, theme);
      const token = this.renderToken;
      void rendering.finally(() => {
        // A render that a newer one overtook says nothing of how long one takes.
        if (token === this.renderToken) ran();
        if (this.cancelWait === null && token === this.renderToken) {
          this.busy.set(false);
          this.afterRender();
        }
      });
    };
    if (empty) {
      const timer = setTimeout(render, 0);
      this.cancelWait = () => clearTimeout(timer);
    } else {
      // After typing, the render and its patch wait for the keys to pause and start after a frame.
      this.cancelWait = PAUSE_WORK.after(this.quiet.delay, render);
    }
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
    const paints = this.paintQueue();
    // Stand-ins waiting below the view mean the view is full.
    let result = await this.renderer.renderBlocks(source, theme, paints.streamTop(current, () => (this.deferred?.pending ?? 0) > 0));
    if (token !== this.renderToken) return;
    this.renderedIn.set(this.renderer.renderedIn);
    this.codes = result.codes;
    const painted = await this.apply(result, theme, token);
    if (painted) {
      this.outline.emit(result.headings);
      const fragment = untracked(() => this.jumpTo());
      if (fragment !== null && source === untracked(() => this.source())) {
        this.scrollToFragment(fragment);
        this.jumped.emit();
      }
    }
    if (!painted || (result.pending.length === 0 && !result.mathWaiting)) return;
    const changed = await this.renderer.completePending(result);
    if (!changed || token !== this.renderToken) return;
    result = await this.renderer.renderBlocks(source, theme);
    if (token !== this.renderToken) return;
    this.codes = result.codes;
    await this.apply(result, theme, token);
  }

  /** Puts the blocks on the page; stops (false) when a newer render has started. */
  private async apply(result: BlockRender, theme: HighlightTheme, token: number): Promise<boolean> {
    const { blocks } = result;
    if (!result.mathWaiting && blocks.some((block) => block.html.includes('class="katex'))) this.mathStylesheet.ensure();
    const done = await this.paintQueue().paint(blocks, () => token === this.renderToken);
    this.paintedTheme = theme;
    if (done) {
      this.drawDiagrams();
      this.updatePictures();
    }
    return done;
  }

  private drawDiagrams(): void {
    if (this.paintedTheme === null) return;
    void this.diagrams.drawIn(this.content().nativeElement, this.paintedTheme, (svg) => this.renderer.toSvgNodes(svg));
  }

  private updatePictures(): void {
    // Nothing is on the page before the first paint, which updates them itself.
    if (this.paints === null) return;
    this.pictures.update(this.content().nativeElement, this.host.nativeElement, {
      documentPath: this.documentPath(),
      enabled: this.localImages(),
      offer: this.offerLocalImages(),
    });
  }

  /**
   * Puts the blocks near the view on the page, after a paint, a scroll or a
   * resize, before the frame is drawn; while the editor leads, its line is put
   * back at the top as often as real blocks move it. Blocks that arrive bring
   * their diagrams and pictures with them.
   */
  private revealNear(): void {
    const deferred = this.deferred;
    if (!deferred) {
      this.keepFollowing();
      return;
    }
    let shown = deferred.reveal();
    this.keepFollowing();
    for (let round = 0; round < 4 && shown > 0 && (this.followedLine !== null || this.followedElement !== null); round++) {
      const more = deferred.reveal();
      if (more === 0) break;
      shown += more;
      this.keepFollowing();
    }
    if (shown > 0) {
      this.drawDiagrams();
      this.pictures.added();
    }
  }

  /** While the editor (or a followed link) leads, a paint that moved blocks puts its line back at the top. */
  private keepFollowing(): void {
    if (this.followedLine !== null) this.scrollToLine(this.followedLine);
    else if (this.followedElement !== null) this.scrollToElement(this.followedElement);
  }

  private scrollToElement(target: Element): void {
    const element = this.host.nativeElement;
    if (!target.isConnected) {
      this.followedElement = null;
      return;
    }
    const delta = target.getBoundingClientRect().top - element.getBoundingClientRect().top;
    if (Math.abs(delta) < 1) return;
    element.scrollTop += delta;
    this.ownScrollTop = element.scrollTop;
  }

  private scrollToLine(target: LineTarget): void {
    const element = this.host.nativeElement;
    const end = element.scrollHeight - element.clientHeight;
    const top =
      target.edge === 'start' ? 0 : target.edge === 'end' ? end : Math.round(offsetForLine(this.anchors(), target.line));
    if (Math.abs(element.scrollTop - top) < 1) return;
    element.scrollTop = top;
    // The browser clamps the offset; its scroll event will report what it kept.
    this.ownScrollTop = element.scrollTop;
  }

  protected onScroll(): void {
    const element = this.host.nativeElement;
    const own = this.ownScrollTop !== null && Math.abs(element.scrollTop - this.ownScrollTop) <= 1;
    this.ownScrollTop = null;
    // The user scrolls here: this pane leads until the editor asks for a line again.
    if (!own) {
      this.followedLine = null;
      this.followedElement = null;
    }
    this.revealNear();
    if (own) return;
    this.topLine.emit(lineForOffset(this.anchors(), element.scrollTop));
  }

  /** The painted blocks that come from source lines, with their offsets in the scroll container. */
  private anchors(): LineAnchor[] {
    const host = this.host.nativeElement;
    const shown = this.paints?.painter.shown ?? [];
    const anchors: LineAnchor[] = [];
    for (const block of shown) {
      if (block.line < 0) continue;
      const elements = block.nodes.filter((node): node is Element => node instanceof Element);
      if (elements.length === 0) continue;
      const first = elements[0];
      const last = elements[elements.length - 1];
      const origin = () => host.getBoundingClientRect().top - host.scrollTop;
      anchors.push({
        line: block.line,
        endLine: block.endLine,
        top: () => first.getBoundingClientRect().top - origin(),
        bottom: () => last.getBoundingClientRect().bottom - origin(),
      });
    }
    return anchors;
  }

  private paintQueue(): PaintQueue {
    if (this.paints) return this.paints;
    const content = this.content().nativeElement;
    const host = this.host.nativeElement;
    const sanitise = (htmls: readonly string[]) => this.renderer.toNodes(htmls);
    // Without a way to hear of size changes a block could stay a stand-in in view: sanitise at once there.
    if (typeof ResizeObserver !== 'undefined') {
      const viewport = scrollViewport(host, content, (top) => {
        host.scrollTop = top;
        this.ownScrollTop = host.scrollTop;
      });
      this.deferred = new DeferredBlocks(content, sanitise, viewport, {
        make: (html) => this.renderer.toSkeleton(html, content.ownerDocument),
        wanted: () => untracked(this.source).length <= SKELETON_DOCUMENT_LIMIT,
        idle: (run) => {
          if (untracked(this.busy)) this.waitingSlice = run;
          else idleSlices(run);
        },
      });
      // Runs after layout and before paint: a wider or taller pane shows no stand-in.
      this.resizes = new ResizeObserver(() => {
        this.deferred?.resized();
        this.revealNear();
      });
      this.resizes.observe(host);
      // The content changes size with the zoom, and with diagrams drawn in.
      this.resizes.observe(content);
    }
    this.paints = new PaintQueue(
      new BlockPainter(content, this.deferred?.toNodes ?? sanitise, {
        sliceMs: PAINT_SLICE_MS,
        batchChars: PAINT_BATCH_CHARS,
        // Between slices a key that came is drawn first.
        yieldTask: () => yieldToEventLoop().then(() => PAUSE_WORK.keyDrawn()),
        now: () => performance.now(),
        afterSlice: () => this.revealNear(),
      }),
    );
    return this.paints;
  }

  private afterRender(): void {
    const slice = this.waitingSlice;
    this.waitingSlice = null;
    if (slice) idleSlices(slice);
  }

  private cancelTimer(): void {
    this.cancelWait?.();
    this.cancelWait = null;
  }

  protected onClick(event: MouseEvent): void {
    const target = event.target instanceof Element ? event.target : null;
    if (!target) return;
    if (target.closest(`.${SKELETON_CLASS}`)) {
      // Assistive technology acted on a block still standing in: the real control acts instead.
      event.preventDefault();
      const real = this.realControl(target);
      if (real) {
        this.focusControl(real);
        real.click();
      }
      return;
    }
    const copyButton = target.closest<HTMLElement>('[data-ruvo-copy]');
    if (copyButton) {
      event.preventDefault();
      void this.copyBlock(copyButton);
      return;
    }
    if (target.closest(`[${SHOW_IMAGES_ATTRIBUTE}]`)) {
      // The picture may sit inside a link, which must not be followed.
      event.preventDefault();
      this.showLocalImages.emit();
      return;
    }
    const link = target.closest('a');
    if (!link) return;
    // Links never navigate: not away from the editor, and not to a fragment,
    // which would change the application's hash route.
    event.preventDefault();
    const href = link.getAttribute('href');
    if (href === null) return;
    if (href.startsWith('#')) this.scrollToFragment(href.slice(1));
    else this.linkClicked.emit(href);
  }

  /**
   * The focus came to a control of a block still standing in (Tab, or a screen reader's focus):
   * the block comes onto the page and the focus moves to the real control, so it never rests on
   * something that is about to go.
   */
  protected onFocusIn(event: FocusEvent): void {
    const target = event.target instanceof Element ? event.target : null;
    if (!target?.closest(`.${SKELETON_CLASS}`)) return;
    const real = this.realControl(target);
    if (real) this.focusControl(real);
    else this.host.nativeElement.focus({ preventScroll: true });
  }

  private focusControl(control: HTMLElement): void {
    control.focus();
    // A control that takes no focus (a link the sanitiser left without an address) leaves it in the region.
    if (control.ownerDocument.activeElement !== control) this.host.nativeElement.focus({ preventScroll: true });
  }

  /** Puts the block of a skeleton's control on the page; the real control it stands for, if any. */
  private realControl(target: Element): HTMLElement | null {
    const standIn = target.closest(`.${DEFERRED_CLASS}`);
    if (!standIn || !this.deferred) return null;
    const nodes = this.deferred.revealStandIn(standIn);
    this.drawDiagrams();
    this.pictures.added();
    const index = Number(target.closest(`[${TWIN_ATTRIBUTE}]`)?.getAttribute(TWIN_ATTRIBUTE) ?? -1);
    if (index < 0) return null;
    const controls: HTMLElement[] = [];
    for (const node of nodes) {
      if (!(node instanceof HTMLElement)) continue;
      if (node.matches(BLOCK_CONTROLS)) controls.push(node);
      controls.push(...Array.from(node.querySelectorAll<HTMLElement>(BLOCK_CONTROLS)));
    }
    return controls[index] ?? null;
  }

  /** Brings the heading or note a fragment names to the top, as a `#fragment` link does. */
  showFragment(fragment: string): void {
    this.scrollToFragment(fragment);
  }

  /**
   * Every place `query` occurs in the rendered document, in order. The blocks still waiting to be
   * sanitised whose markup holds it are sanitised first, so a match far down is found too.
   */
  findText(query: string): Range[] {
    if (query === '') return [];
    const needle = query.toLocaleLowerCase();
    if (this.deferred && this.deferred.pending > 0 && this.deferred.revealWhere((html) => htmlMayHold(html, needle)) > 0) {
      this.drawDiagrams();
    }
    // A stand-in's skeleton is not the document's text on screen.
    return findTextRanges(this.content().nativeElement, query, SKELETON_CLASS);
  }

  /** Scrolls to the element a `#fragment` link names: a heading or a footnote. */
  private scrollToFragment(fragment: string): void {
    let name = fragment;
    try {
      name = decodeURIComponent(fragment);
    } catch {
      // A malformed escape is looked up as written.
    }
    if (name === '') return;
    const id = name.startsWith(DOCUMENT_ID_PREFIX) ? name : DOCUMENT_ID_PREFIX + name;
    const find = () => this.content().nativeElement.querySelector(`[id="${CSS.escape(id)}"]`);
    let found = find();
    if (!found && this.deferred && this.deferred.pending > 0) {
      // The target may still wait unsanitised: its block, or failing a match on its markup, all of them.
      const bare = id.slice(DOCUMENT_ID_PREFIX.length);
      if (this.deferred.revealWhere((html) => html.includes(`id="${bare}"`)) > 0) found = find();
      if (!found && this.deferred.revealAll() > 0) found = find();
      this.drawDiagrams();
    }
    if (!found) return;
    // The blocks around it may still be stand-ins: it is kept at the top while they come in.
    this.followedLine = null;
    this.followedElement = found;
    this.scrollToElement(found);
    this.revealNear();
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

/** Slices of idle time, none longer than `SKELETON_SLICE_MS`; a task of that length where the browser has no idle callbacks. */
const idleSlices: IdleSlices = (run) => {
  const slice = (start: number, left: () => number) => run(() => Math.min(left(), start + SKELETON_SLICE_MS - performance.now()));
  if (typeof requestIdleCallback === 'function') {
    requestIdleCallback((deadline) => slice(performance.now(), () => deadline.timeRemaining()));
  } else {
    setTimeout(() => slice(performance.now(), () => SKELETON_SLICE_MS), 0);
  }
};

/** The pictures' bytes and fingerprints, through the scoped workspace commands. */
function localImageFiles(commands: WorkspaceCommands) {
  return {
    fingerprint: async (path: string) => {
      const { size, hash } = await commands.statFile(path);
      return `${size}:${hash}`;
    },
    read: (path: string) => commands.readFileBinary(path),
  };
}
