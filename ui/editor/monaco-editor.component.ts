import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  computed,
  DestroyRef,
  effect,
  ElementRef,
  inject,
  input,
  model,
  output,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import type * as Monaco from 'monaco-editor';
import { TranslateService } from '@ngx-translate/core';
import { CodeEditorLoader } from '../services/code-editor/code-editor-loader';
import { EditorFocus } from '../services/code-editor/editor-focus';
import { EditorRequestKind, EditorRequests } from '../services/code-editor/editor-requests';
import type { LineTarget } from '../services/markdown/scroll-sync';
import { installEditorLinks } from './editor-links';
import { SpellChecking } from '../services/spell/spell-checking.service';
import type { SpellEditorSession } from '../services/spell/spell-editor-session';
import type { ViewPlace } from '../session/editor-store';
import type { PastedImage } from '../session/pasted-images';
import { FirstScreen } from './first-screen';
import { AfterFrame, KeyPause, PAUSE_WORK } from './key-pause';
import { leadingLines } from './leading-lines';
import { middleEdit } from './middle-edit';
import { htmlToMarkdown } from './rich-paste';
import { FormatCommand, WriterKeys, installWriterKeys } from './writer-keys';

interface ProseMenuRow {
  readonly label: string;
  readonly run: () => void;
  readonly preferred?: boolean;
  readonly separator?: boolean;
}

interface ProseMenu {
  readonly x: number;
  readonly y: number;
  readonly rows: readonly ProseMenuRow[];
}

export interface CursorPosition {
  line: number;
  column: number;
}

/** Where pictures pasted or dropped into the editor go; each answers the text that links it, or null. */
export interface ImageDropTarget {
  accepts(image: Pick<PastedImage, 'name' | 'type'>): boolean;
  paste(image: PastedImage): Promise<string | null>;
}

/** The pictures among a paste's or a drop's files; a clipboard item stands in where there is no file list. */
function pictureFiles(data: DataTransfer | null, target: ImageDropTarget): File[] {
  if (!data) return [];
  let files = Array.from(data.files ?? []);
  if (files.length === 0) {
    files = Array.from(data.items ?? [])
      .filter((item) => item.kind === 'file')
      .map((item) => item.getAsFile())
      .filter((file): file is File => file !== null);
  }
  return files.filter((file) => target.accepts({ name: file.name, type: file.type }));
}

/** Languages of prose, where curly quotes, dashes and non-breaking spaces are ordinary text. */
const PROSE_LANGUAGES: ReadonlySet<string> = new Set(['markdown', 'plaintext']);

/**
 * What depends on the document's language. Monaco boxes characters that look like others or are
 * invisible: useful in code, noise in prose. Prose gets no word suggestions at all (a writer's Enter
 * breaks the line); the data languages keep theirs, taken with Tab, never with Enter.
 */
export function languageOptions(language: string): Monaco.editor.IEditorOptions & Monaco.editor.IGlobalEditorOptions {
  const code = !PROSE_LANGUAGES.has(language);
  return {
    unicodeHighlight: { ambiguousCharacters: code, invisibleCharacters: code },
    acceptSuggestionOnEnter: 'off',
    quickSuggestions: code,
    suggestOnTriggerCharacters: code,
    wordBasedSuggestions: code ? 'currentDocument' : 'off',
    snippetSuggestions: code ? 'inline' : 'none',
    // Prose gets the page's own menu: spelling first, then the editing items (no programmer's items).
    contextmenu: code,
  };
}

const SELECTION_SETTLE_MS = 120;

/** Marks the start-up benchmark waits for: the first document's text is on screen; the editor holds it. */
const DOCUMENT_SHOWN_MARK = 'ruvo-document-shown';
const EDITOR_READY_MARK = 'ruvo-editor-ready';

/** Sets a mark once per page, in the frame after the next one: the change has been painted by then. */
function markAfterPaint(name: string): void {
  if (performance.getEntriesByName(name).length > 0) return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      if (performance.getEntriesByName(name).length === 0) performance.mark(name);
    }),
  );
}

/** Lines of the stand-in text: more than a window holds at the editor's font size. */
const STAND_IN_LINES = 150;

/** The editor's own actions behind the menu's Find and Replace; the other requests are format commands. */
const REQUEST_ACTIONS: Readonly<Partial<Record<EditorRequestKind, string>>> = {
  find: 'actions.find',
  replace: 'editor.action.startFindReplaceAction',
};

/** Options every editor starts with; the page's `options` are applied over them. */
const BASE_OPTIONS: Monaco.editor.IStandaloneEditorConstructionOptions = {
  readOnly: false,
  automaticLayout: true,
  lineNumbers: 'on',
  minimap: { enabled: false },
  scrollBeyondLastLine: false,
  fontSize: 13,
  tabSize: 2,
};

/**
 * Hosts one Monaco editor. The library is loaded on first use; the editor is
 * created after the host is on the page and disposed with it.
 */
@Component({
  selector: 'app-monaco-editor',
  // Until the library has loaded, the text stands in plain where the editor will show it, laid
  // out as the editor lays it out (its font, line height, line numbers, gutter and wrapping), so a
  // document opened at launch is on screen at once and the editor takes over without a jump.
  template: `@if (loading() && standIn().length > 0) {
      <div
        class="ruvo-editor-stand-in"
        [class.ruvo-stand-in-dark]="theme() === 'ruvo-dark'"
        [class.ruvo-stand-in-wrap]="standInWraps()"
        [style.font-size.px]="standInFont().size"
        [style.line-height.px]="standInFont().lineHeight"
        [style.--ruvo-stand-in-line]="standInFont().lineHeight + 'px'"
        aria-hidden="true"
      >
        @for (line of standIn(); track $index) {
          <div class="ruvo-stand-in-line"><span class="ruvo-stand-in-number">{{ $index + 1 }}</span>{{ line }}</div>
        }
      </div>
    }
    <div #container class="h-full w-full"></div>
    @if (proseMenu(); as menu) {
      <ul
        class="menu menu-sm fixed z-40 w-56 rounded-box border border-[var(--ruvo-border)] bg-[var(--ruvo-surface-raised)] p-1 shadow-lg"
        role="menu"
        data-testid="editor-menu"
        [style.left.px]="menu.x"
        [style.top.px]="menu.y"
        (contextmenu)="$event.preventDefault()"
        (mousedown)="$event.preventDefault(); $event.stopPropagation()"
      >
        @for (row of menu.rows; track $index) {
          @if (row.separator) {
            <li role="separator" class="my-1 border-t border-[var(--ruvo-border)]"></li>
          }
          <li role="none">
            <button type="button" role="menuitem" [class.font-semibold]="row.preferred" (click)="pick(row)">{{ row.label }}</button>
          </li>
        }
      </ul>
    }`,
  styles: `
    /* The editor's layout: line numbers 5 digits wide, 26 px for folding and decorations, the text
       up to the 14 px scrollbar; colours of the app's editor themes (editor-themes.ts). */
    .ruvo-editor-stand-in {
      position: absolute;
      inset: 0 14px 0 0;
      overflow: hidden;
      font-family: 'Droid Sans Mono', monospace;
      color: #0f1e32;
      background: #fffcf7;
      pointer-events: none;
    }
    .ruvo-stand-in-dark {
      color: #faf4ec;
      background: #0b1422;
    }
    .ruvo-stand-in-line {
      position: relative;
      min-height: var(--ruvo-stand-in-line);
      padding-left: calc(5ch + 26px);
      white-space: pre;
    }
    /* The editor wraps a column short of the text's width less 2 px for the cursor. */
    .ruvo-stand-in-wrap .ruvo-stand-in-line {
      padding-right: calc(1ch + 2px);
      white-space: pre-wrap;
      overflow-wrap: anywhere;
    }
    .ruvo-stand-in-line:first-child {
      background: #f6efe7;
    }
    .ruvo-stand-in-dark .ruvo-stand-in-line:first-child {
      background: #101f31;
    }
    .ruvo-stand-in-number {
      position: absolute;
      left: 0;
      width: 5ch;
      text-align: right;
      color: #98a0aa;
    }
    .ruvo-stand-in-line:first-child .ruvo-stand-in-number {
      color: #0f1e32;
    }
    .ruvo-stand-in-dark .ruvo-stand-in-number {
      color: #627084;
    }
    .ruvo-stand-in-dark .ruvo-stand-in-line:first-child .ruvo-stand-in-number {
      color: #d7e2ee;
    }
  `,
  host: {
    class: 'relative block h-full min-h-0 w-full min-w-0 overflow-hidden',
    '[attr.aria-busy]': 'loading()',
    '(document:mousedown)': 'closeMenu()',
    '(document:keydown.escape)': 'closeMenu()',
    '(window:blur)': 'closeMenu()',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class MonacoEditorComponent {
  readonly value = model('');
  readonly language = input('markdown');
  readonly theme = input('vs-dark');
  readonly readOnly = input(false);
  readonly options = input<Monaco.editor.IStandaloneEditorConstructionOptions | undefined>(undefined);
  /** A new id means another document: its text replaces the old one and the view starts at the top. */
  readonly documentId = input(0);
  readonly place = input<ViewPlace | null>(null);
  readonly placeApplied = output<void>();
  readonly cursorPosition = output<CursorPosition>();
  readonly scrollProgress = output<number>();
  /**
   * The editor holds text that `value` does not show yet: it is read back after
   * the frame that draws the change. The function reads it at once.
   */
  readonly textPending = output<() => void>();
  /**
   * Once, when the editor exists: a function that sends the cursor and scroll position still
   * waiting for their frame at once (a quit must not lose the last move).
   */
  readonly placePending = output<() => void>();
  /** The selected text after the selection settles; null when it is empty. */
  readonly selectedText = output<string | null>();
  /** The source line at the top after the user scrolled (zero-based, fractional), and whether the view is at an end. */
  readonly topLine = output<LineTarget>();
  /** Brings a source line to the top, as the preview asks when the user scrolls it. */
  readonly followLine = input<LineTarget | null>(null);
  /** Puts the cursor at the start of a source line, brought to the top, and focuses the editor. */
  readonly goToLine = input<LineTarget | null>(null);
  /** A link Ctrl+clicked in the text, with its address as written; the editor opens nothing itself. */
  readonly linkOpened = output<string>();
  /** Takes pictures pasted or dropped into the text; without it the editor's own handling stays. */
  readonly images = input<ImageDropTarget | null>(null);

  private readonly loader = inject(CodeEditorLoader);
  private readonly firstScreen = inject(FirstScreen);
  private readonly requests = inject(EditorRequests);
  private readonly focus = inject(EditorFocus);
  /** What had the focus when the document came; the editor takes it only from there. */
  private focusAtOpen: Element | null = null;
  private readonly spelling = inject(SpellChecking);
  private readonly translate = inject(TranslateService);
  /** Spell checking of this editor's prose; null in browser mode. */
  private spell: SpellEditorSession | null = null;
  /** The request that was current when this editor came, which it leaves alone. */
  private readonly requestAtStart = this.requests.latest()?.serial ?? 0;
  /** The prose context menu where it is open. */
  protected readonly proseMenu = signal<ProseMenu | null>(null);
  /** True until the editor exists (or could not be loaded). */
  protected readonly loading = signal(true);
  /** The top of the text while the editor loads, line by line. */
  protected readonly standIn = computed(() => {
    const text = leadingLines(this.value(), STAND_IN_LINES);
    return text ? text.split('\n') : [];
  });
  protected readonly standInWraps = computed(() => {
    const wrap = this.options()?.wordWrap;
    return wrap === 'on' || wrap === 'bounded';
  });
  /** The editor's font size and its line height: 1.35 times the size, rounded, unless set. */
  protected readonly standInFont = computed(() => {
    const options = { ...BASE_OPTIONS, ...this.options() };
    const size = options.fontSize ?? 13;
    const lineHeight = options.lineHeight && options.lineHeight >= 8 ? options.lineHeight : Math.round(1.35 * size);
    return { size, lineHeight };
  });
  private readonly container = viewChild.required<ElementRef<HTMLElement>>('container');
  private monaco: typeof Monaco | null = null;
  private editor: Monaco.editor.IStandaloneCodeEditor | null = null;
  private writerKeys: WriterKeys | null = null;
  private subscriptions: Monaco.IDisposable[] = [];
  private removed = false;
  /** The text the editor holds as far as this host knows; avoids reading 2 MiB back on every input change. */
  private editorText = '';
  /** The scroll offset this host set last, until its scroll event has been seen. */
  private ownScrollTop: number | null = null;
  /** The user scrolled since the top line went out last. */
  private userScrolled = false;
  /** Reading the selection waits for it to settle: a drag changes it on every mouse move. */
  private selectionTimer: ReturnType<typeof setTimeout> | null = null;
  private shownDocument = 0;
  /** A change is waiting to be read back into `value`. */
  private textWaiting = false;
  /** When a change is read back: after the key's frame, once per burst of keys. */
  private readonly textRead = new KeyPause(() => this.readText());
  /** The cursor and the scroll position go out after the frame that drew them, the newest only. */
  private readonly cursorOut = new AfterFrame();
  private readonly scrollOut = new AfterFrame();
  /** The text this host last put into `value`, to tell its own text coming back from text from outside. */
  private emittedText: string | null = null;

  constructor() {
    afterNextRender(() => void this.create());
    effect(() => {
      if (this.loading() && this.standIn().length > 0) markAfterPaint(DOCUMENT_SHOWN_MARK);
    });
    inject(DestroyRef).onDestroy(() => this.dispose());

    effect(() => {
      const value = this.value();
      const documentId = this.documentId();
      // The editor's own text coming back while newer keys wait to be read: nothing came from
      // outside, and those keys reach `value` with the pending read.
      if (this.textWaiting && value === this.emittedText && documentId === this.shownDocument) return;
      // Text from outside replaces what the editor really holds, keys not read back included.
      if (this.textWaiting) untracked(() => this.readText(false));
      if (this.editor && value !== this.editorText) {
        const sameDocument = documentId === this.shownDocument;
        this.shownDocument = documentId;
        this.replaceText(value, sameDocument);
        if (value) {
          markAfterPaint(DOCUMENT_SHOWN_MARK);
          markAfterPaint(EDITOR_READY_MARK);
        }
      }
      this.shownDocument = documentId;
    });
    effect(() => {
      this.documentId();
      untracked(() => {
        this.focusAtOpen = document.activeElement;
        if (this.editor) this.takeFocusForDocument();
      });
    });
    effect(() => {
      const place = this.place();
      if (place && this.editor) this.applyPlace(place);
    });
    effect(() => {
      const language = this.language();
      const model = this.editor?.getModel();
      if (this.monaco && model) this.monaco.editor.setModelLanguage(model, language);
      this.editor?.updateOptions(languageOptions(language));
      this.writerKeys?.setLanguage(language);
      this.spell?.refresh();
    });
    effect(() => {
      const language = this.spelling.language();
      this.spell?.setLanguage(language);
    });
    effect(() => {
      const ignored = this.spelling.ignored();
      this.spell?.setIgnored(ignored);
    });
    effect(() => {
      const target = this.followLine();
      if (target && this.editor) this.scrollToLine(this.editor, target.line);
    });
    effect(() => {
      const target = this.goToLine();
      const editor = this.editor;
      if (!target || !editor) return;
      editor.setPosition({ lineNumber: Math.floor(target.line) + 1, column: 1 });
      this.scrollToLine(editor, Math.floor(target.line));
      editor.focus();
    });
    effect(() => {
      const theme = this.theme();
      if (this.editor) this.monaco?.editor.setTheme(theme);
    });
    effect(() => {
      const readOnly = this.readOnly();
      this.editor?.updateOptions({ readOnly });
    });
    effect(() => {
      const options = this.options();
      if (options) this.editor?.updateOptions(options);
    });
    effect(() => {
      const request = this.requests.latest();
      if (!this.editor || !request || request.serial <= this.requestAtStart) return;
      this.editor.focus();
      const action = REQUEST_ACTIONS[request.kind];
      if (action) void this.editor.getAction(action)?.run();
      else this.writerKeys?.run(request.kind as FormatCommand);
    });
  }

  /**
   * New text for the editor. For the same document (a reload from disk) only the changed middle is
   * replaced, as one undoable edit, so the cursor, the selection and the scroll position stay
   * where the new text allows; another document starts afresh.
   */
  private replaceText(value: string, sameDocument: boolean): void {
    const editor = this.editor!;
    const model = editor.getModel();
    const before = this.editorText;
    this.editorText = value;
    if (!sameDocument || !model || !this.monaco) {
      editor.setValue(value);
      return;
    }
    const scrollTop = editor.getScrollTop();
    const edit = middleEdit(before, value);
    const from = model.getPositionAt(edit.start);
    const to = model.getPositionAt(edit.end);
    const range = new this.monaco.Range(from.lineNumber, from.column, to.lineNumber, to.column);
    // No cursor state from the edit: the editor's selections follow the changed text on their own.
    // Its own undo step: a restored version or a reload never merges with the typing before it.
    model.pushStackElement();
    model.pushEditOperations(editor.getSelections() ?? [], [{ range, text: edit.text }], () => null);
    model.pushStackElement();
    editor.setScrollTop(scrollTop);
  }

  private applyPlace(place: ViewPlace): void {
    const editor = this.editor!;
    if (place.selectLength !== undefined) {
      const selection = { startLineNumber: place.line, startColumn: place.column, endLineNumber: place.line, endColumn: place.column + place.selectLength };
      editor.setSelection(selection);
      editor.revealRangeInCenterIfOutsideViewport(selection);
      editor.focus();
      this.placeApplied.emit();
      return;
    }
    editor.setPosition({ lineNumber: place.line, column: place.column });
    const range = editor.getContentHeight() - editor.getLayoutInfo().height;
    if (range > 0) editor.setScrollTop(place.scrollProgress * range);
    else editor.revealPositionInCenterIfOutsideViewport({ lineNumber: place.line, column: place.column });
    this.placeApplied.emit();
  }

  /** The live editor, for tests and benchmarks. */
  get instance(): Monaco.editor.IStandaloneCodeEditor | null {
    return this.editor;
  }

  private async create(): Promise<void> {
    let monaco: typeof Monaco;
    try {
      if (!this.loader.instance) await this.firstScreen.ready();
      monaco = (await this.loader.load()) as typeof Monaco;
    } catch (error) {
      console.error('ruvo: failed to load Monaco', error);
      this.loading.set(false);
      return;
    }
    if (this.removed) return;
    this.monaco = monaco;
    this.editorText = this.value();
    const editor = monaco.editor.create(this.container().nativeElement, {
      ...BASE_OPTIONS,
      value: this.editorText,
      language: this.language(),
      theme: this.theme(),
      readOnly: this.readOnly(),
      ...languageOptions(this.language()),
      ...this.options(),
    });
    this.editor = editor;
    this.writerKeys = installWriterKeys(editor, monaco, this.language());
    this.shownDocument = this.documentId();
    this.spell = this.spelling.attach(monaco, editor);
    this.spell?.setIgnored(this.spelling.ignored());
    this.spell?.setLanguage(this.spelling.language());
    this.subscriptions = [
      editor.onDidChangeModelContent(() => this.textChanged()),
      // Whoever listens to the cursor or the scroll position (the footer, the outline, the preview
      // following along) draws nothing of the key: they hear of it after its frame.
      editor.onDidChangeCursorPosition((event) => {
        const { lineNumber: line, column } = event.position;
        this.cursorOut.request(() => this.cursorPosition.emit({ line, column }));
      }),
      editor.onDidChangeCursorSelection(() => this.selectionChanged(editor)),
      editor.onContextMenu((event) => void this.openProseMenu(editor, monaco, event)),
      editor.onDidScrollChange((event) => {
        const own = event.scrollTopChanged && this.ownScrollTop !== null && Math.abs(event.scrollTop - this.ownScrollTop) <= 1;
        if (event.scrollTopChanged) this.ownScrollTop = null;
        const follow = event.scrollTopChanged && !own;
        this.userScrolled ||= follow;
        this.scrollOut.request(() => {
          if (this.editor !== editor) return;
          const range = editor.getContentHeight() - editor.getLayoutInfo().height;
          this.scrollProgress.emit(range > 0 ? Math.min(1, editor.getScrollTop() / range) : 0);
          if (this.userScrolled) this.topLine.emit({ line: this.lineAtTop(editor), edge: this.edgeOf(editor) });
          this.userScrolled = false;
        });
      }),
    ];
    this.placePending.emit(() => {
      this.cursorOut.flush();
      this.scrollOut.flush();
    });
    this.listenForPictures(editor, monaco);
    this.subscriptions.push(...installEditorLinks(monaco, (href) => this.linkOpened.emit(href)));
    const host = this.container().nativeElement as HTMLElement & { ruvoEditor?: unknown; ruvoQuickFixes?: unknown };
    host.ruvoEditor = editor;
    // The quick fixes the light bulb would list at the cursor, for tests that pick one as a user would.
    host.ruvoQuickFixes = () => {
      const model = editor.getModel();
      const at = editor.getPosition();
      if (!model || !at) return Promise.resolve([]);
      const markers = monaco.editor
        .getModelMarkers({ resource: model.uri })
        .filter((m) => m.startLineNumber === at.lineNumber && m.startColumn <= at.column && at.column <= m.endColumn);
      return this.spelling.codeActions(model, markers);
    };
    this.loading.set(false);
    if (this.editorText) {
      markAfterPaint(DOCUMENT_SHOWN_MARK);
      markAfterPaint(EDITOR_READY_MARK);
    }
    const place = this.place();
    if (place) this.applyPlace(place);
    this.takeFocusForDocument();
  }

  /**
   * Opening or creating a document puts the focus where the work is: here. A dialog that is open
   * keeps it, and so does whatever the user turned to while the editor was loading.
   */
  private takeFocusForDocument(): void {
    if (!this.editor || !this.focus.claim(this.documentId())) return;
    if (document.querySelector('.ruvo-modal-layer') !== null) return;
    const now = document.activeElement;
    if (now !== this.focusAtOpen && now !== null && now !== document.body) return;
    this.editor.focus();
  }

  /**
   * Reading a long document back costs milliseconds, and what listens to the
   * text (dirty flag, preview, counts, drafts) costs more: that waits until the
   * frame showing the key has been drawn, and the keys of one burst are read
   * together when it pauses (`KeyPause`). Whoever must see every key (a save, a
   * question about unsaved text) reads it at once through `textPending`.
   */
  private textChanged(): void {
    PAUSE_WORK.key();
    this.textRead.changed();
    if (this.textWaiting) return;
    this.textWaiting = true;
    this.textPending.emit(() => this.readText());
  }

  /** Reads the editor's text back; into `value` too when `emit`. */
  private readText(emit = true): void {
    if (!this.textWaiting) return;
    this.textWaiting = false;
    this.textRead.settle();
    const editor = this.editor;
    if (!editor) return;
    const text = editor.getValue();
    if (text !== this.editorText) {
      this.editorText = text;
      if (emit) {
        this.emittedText = text;
        this.value.set(text);
      }
    }
  }

  /**
   * Pictures pasted or dropped are taken before the editor sees them (its own handling would paste
   * nothing, or a file name); anything else goes on to the editor as before.
   */
  private listenForPictures(editor: Monaco.editor.IStandaloneCodeEditor, monaco: typeof Monaco): void {
    const element = this.container().nativeElement;
    const take = (event: Event, data: DataTransfer | null, at: Monaco.IRange | null) => {
      const target = this.images();
      if (!target || this.readOnly()) return;
      const files = pictureFiles(data, target);
      if (files.length === 0 || !at) return;
      event.preventDefault();
      event.stopPropagation();
      void this.insertPictures(editor, monaco, target, files, at);
    };
    const onPaste = (event: ClipboardEvent) => {
      take(event, event.clipboardData, editor.getSelection());
      if (!event.defaultPrevented) this.pasteRichText(event, editor, monaco);
    };
    const onDrop = (event: DragEvent) => {
      const position = editor.getTargetAtClientPoint(event.clientX, event.clientY)?.position ?? editor.getPosition();
      const at = position ? monaco.Range.fromPositions(position) : null;
      take(event, event.dataTransfer, at);
    };
    element.addEventListener('paste', onPaste, true);
    element.addEventListener('drop', onDrop, true);
    this.subscriptions.push({
      dispose: () => {
        element.removeEventListener('paste', onPaste, true);
        element.removeEventListener('drop', onDrop, true);
      },
    });
  }

  /**
   * Rich text (HTML) pasted into Markdown goes in as Markdown, as one undoable edit where it was
   * pasted. Plain text, and Paste as Plain Text (whose clipboard holds text only), stay the
   * editor's own paste.
   */
  private pasteRichText(event: ClipboardEvent, editor: Monaco.editor.IStandaloneCodeEditor, monaco: typeof Monaco): void {
    const html = event.clipboardData?.getData('text/html') ?? '';
    const at = editor.getSelection();
    if (html.trim() === '' || this.language() !== 'markdown' || this.readOnly() || !at) return;
    event.preventDefault();
    event.stopPropagation();
    const plain = event.clipboardData?.getData('text/plain') ?? '';
    const place = editor.createDecorationsCollection([
      { range: at, options: { stickiness: monaco.editor.TrackedRangeStickiness.NeverGrowsWhenTypingAtEdges } },
    ]);
    void htmlToMarkdown(html)
      .catch((error: unknown) => {
        console.warn('ruvo: failed to convert the pasted rich text', error);
        return plain;
      })
      .then((markdown) => {
        const range = place.getRange(0);
        place.clear();
        if (!range || this.editor !== editor || !editor.getModel()) return;
        editor.pushUndoStop();
        editor.executeEdits('ruvo.pasteRichText', [{ range, text: markdown || plain, forceMoveMarkers: true }]);
        editor.pushUndoStop();
      });
  }

  /** Keeps the pictures, then puts their links where they were pasted or dropped, as one undoable edit. */
  private async insertPictures(
    editor: Monaco.editor.IStandaloneCodeEditor,
    monaco: typeof Monaco,
    target: ImageDropTarget,
    files: readonly File[],
    at: Monaco.IRange,
  ): Promise<void> {
    // The place moves with edits made while the files are written.
    const place = editor.createDecorationsCollection([
      { range: at, options: { stickiness: monaco.editor.TrackedRangeStickiness.NeverGrowsWhenTypingAtEdges } },
    ]);
    const links: string[] = [];
    for (const file of files) {
      const link = await target.paste({ name: file.name, type: file.type, bytes: () => file.arrayBuffer() });
      if (link !== null) links.push(link);
    }
    const range = place.getRange(0);
    place.clear();
    if (links.length === 0 || !range || this.editor !== editor || !editor.getModel()) return;
    editor.pushUndoStop();
    editor.executeEdits('ruvo.pasteImage', [{ range, text: links.join('\n'), forceMoveMarkers: true }]);
    editor.pushUndoStop();
    editor.focus();
  }

  /**
   * The context menu of prose: the spelling suggestions for the word under the pointer, Add to
   * Dictionary and Ignore, then Cut, Copy, Paste and Select All.
   */
  private async openProseMenu(editor: Monaco.editor.IStandaloneCodeEditor, monaco: typeof Monaco, event: Monaco.editor.IEditorMouseEvent): Promise<void> {
    if (!PROSE_LANGUAGES.has(this.language())) return;
    event.event.preventDefault();
    const model = editor.getModel();
    const at = event.target.position;
    if (!model) return;
    if (at && !editor.getSelection()?.containsPosition(at)) editor.setPosition(at);
    const markers = at
      ? monaco.editor
          .getModelMarkers({ resource: model.uri })
          .filter((m) => m.startLineNumber === at.lineNumber && m.startColumn <= at.column && at.column <= m.endColumn)
      : [];
    const fixes = markers.length > 0 ? await this.spelling.codeActions(model, markers) : [];
    const rows: ProseMenuRow[] = fixes.map((fix) => ({
      label: fix.title,
      preferred: fix.isPreferred === true,
      run: () => {
        const edit = fix.edit?.edits[0] as Monaco.languages.IWorkspaceTextEdit | undefined;
        if (edit) {
          editor.pushUndoStop();
          editor.executeEdits('ruvo.spell', [edit.textEdit]);
          editor.pushUndoStop();
        } else if (fix.command) {
          editor.trigger('ruvo.menu', fix.command.id, fix.command.arguments?.[0]);
        }
      },
    }));
    const editing: [string, string][] = [
      ['menu.edit.cut', 'editor.action.clipboardCutAction'],
      ['menu.edit.copy', 'editor.action.clipboardCopyAction'],
      ['menu.edit.paste', 'editor.action.clipboardPasteAction'],
      ['menu.edit.selectAll', 'editor.action.selectAll'],
    ];
    editing.forEach(([key, action], i) =>
      rows.push({
        label: String(this.translate.instant(key)),
        separator: i === 0 && rows.length > 0,
        run: () => void editor.getAction(action)?.run(),
      }),
    );
    const { posx, posy } = event.event;
    this.proseMenu.set({ x: Math.min(posx, window.innerWidth - 232), y: Math.min(posy, window.innerHeight - rows.length * 30 - 16), rows });
  }

  protected pick(row: ProseMenuRow): void {
    this.proseMenu.set(null);
    this.editor?.focus();
    row.run();
  }

  protected closeMenu(): void {
    if (this.proseMenu()) this.proseMenu.set(null);
  }

  private selectionChanged(editor: Monaco.editor.IStandaloneCodeEditor): void {
    if (this.selectionTimer !== null) clearTimeout(this.selectionTimer);
    this.selectionTimer = setTimeout(() => {
      this.selectionTimer = null;
      const model = editor.getModel();
      const selections = editor.getSelections() ?? [];
      if (!model || selections.every((selection) => selection.isEmpty())) {
        this.selectedText.emit(null);
        return;
      }
      this.selectedText.emit(selections.map((selection) => model.getValueInRange(selection)).join('\n'));
    }, SELECTION_SETTLE_MS);
  }

  /** The view is at the top of the text, or (with text below the fold) at its bottom. */
  private edgeOf(editor: Monaco.editor.IStandaloneCodeEditor): 'start' | 'end' | undefined {
    const top = editor.getScrollTop();
    if (top <= 0) return 'start';
    return top >= editor.getScrollHeight() - editor.getLayoutInfo().height - 1 ? 'end' : undefined;
  }

  /** The fractional source line at the top of the view; wrapped lines count in proportion to their height. */
  private lineAtTop(editor: Monaco.editor.IStandaloneCodeEditor): number {
    const top = editor.getScrollTop();
    const lineNumber = editor.getVisibleRanges()[0]?.startLineNumber ?? 1;
    const lineTop = editor.getTopForLineNumber(lineNumber);
    const lineBottom = editor.getBottomForLineNumber(lineNumber);
    const fraction = lineBottom > lineTop ? (top - lineTop) / (lineBottom - lineTop) : 0;
    return lineNumber - 1 + Math.min(1, Math.max(0, fraction));
  }

  private scrollToLine(editor: Monaco.editor.IStandaloneCodeEditor, line: number): void {
    const lineCount = editor.getModel()?.getLineCount() ?? 1;
    const lineNumber = Math.min(lineCount, Math.floor(line) + 1);
    const lineTop = editor.getTopForLineNumber(lineNumber);
    const fraction = Math.min(1, Math.max(0, line - Math.floor(line)));
    const wanted = Math.round(lineTop + fraction * (editor.getBottomForLineNumber(lineNumber) - lineTop));
    const top = Math.min(wanted, Math.max(0, editor.getScrollHeight() - editor.getLayoutInfo().height));
    if (Math.abs(editor.getScrollTop() - top) < 1) return;
    this.ownScrollTop = top;
    editor.setScrollTop(top);
    // Monaco clamps the offset; its scroll event reports what it kept.
    this.ownScrollTop = editor.getScrollTop();
  }

  private dispose(): void {
    // Keys not read back yet still count.
    this.readText();
    this.removed = true;
    this.cursorOut.dispose();
    this.scrollOut.dispose();
    if (this.selectionTimer !== null) clearTimeout(this.selectionTimer);
    for (const subscription of this.subscriptions) subscription.dispose();
    this.subscriptions = [];
    this.spell?.dispose();
    this.spell = null;
    this.writerKeys?.dispose();
    this.writerKeys = null;
    const model = this.editor?.getModel();
    this.editor?.dispose();
    model?.dispose();
    this.editor = null;
  }
}
