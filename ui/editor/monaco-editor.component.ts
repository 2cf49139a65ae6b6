import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  effect,
  ElementRef,
  inject,
  input,
  model,
  output,
  signal,
  viewChild,
} from '@angular/core';
import type * as Monaco from 'monaco-editor';
import { CodeEditorLoader } from '../services/code-editor/code-editor-loader';
import type { ViewPlace } from '../session/editor-store';
import { middleEdit } from './middle-edit';

export interface CursorPosition {
  line: number;
  column: number;
}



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
  template: '<div #container class="h-full w-full"></div>',
  host: {
    class: 'block h-full min-h-0 w-full min-w-0 overflow-hidden',
    '[attr.aria-busy]': 'loading()',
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

  private readonly loader = inject(CodeEditorLoader);
  /** True until the editor exists (or could not be loaded). */
  protected readonly loading = signal(true);
  private readonly container = viewChild.required<ElementRef<HTMLElement>>('container');
  private monaco: typeof Monaco | null = null;
  private editor: Monaco.editor.IStandaloneCodeEditor | null = null;
  private subscriptions: Monaco.IDisposable[] = [];
  private removed = false;
  /** The text the editor holds as far as this host knows; avoids reading 2 MiB back on every input change. */
  private editorText = '';
  private shownDocument = 0;

  constructor() {
    afterNextRender(() => void this.create());
    inject(DestroyRef).onDestroy(() => this.dispose());

    effect(() => {
      const value = this.value();
      const documentId = this.documentId();
      if (this.editor && value !== this.editorText) {
        const sameDocument = documentId === this.shownDocument;
        this.shownDocument = documentId;
        this.replaceText(value, sameDocument);
      }
      this.shownDocument = documentId;
    });
    effect(() => {
      const place = this.place();
      if (place && this.editor) this.applyPlace(place);
    });
    effect(() => {
      const language = this.language();
      const model = this.editor?.getModel();
      if (this.monaco && model) this.monaco.editor.setModelLanguage(model, language);
    });
    effect(() => {
      const theme = this.theme();
      if (this.editor) this.monaco?.editor.setTheme(theme);
    });
    effect(() => {
      const readOnly = this.readOnly();
      this.editor?.updateOptions({ readOnly });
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
    model.pushEditOperations(editor.getSelections() ?? [], [{ range, text: edit.text }], () => null);
    editor.setScrollTop(scrollTop);
  }

  private applyPlace(place: ViewPlace): void {
    const editor = this.editor!;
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
      ...this.options(),
    });
    this.editor = editor;
    this.shownDocument = this.documentId();
    this.subscriptions = [
      editor.onDidChangeModelContent(() => {
        const text = editor.getValue();
        if (text !== this.editorText) {
          this.editorText = text;
          this.value.set(text);
        }
      }),
      editor.onDidChangeCursorPosition((event) =>
        this.cursorPosition.emit({ line: event.position.lineNumber, column: event.position.column }),
      ),
      editor.onDidScrollChange(() => {
        const range = editor.getContentHeight() - editor.getLayoutInfo().height;
        this.scrollProgress.emit(range > 0 ? Math.min(1, editor.getScrollTop() / range) : 0);
      }),
    ];
    (this.container().nativeElement as HTMLElement & { ruvoEditor?: unknown }).ruvoEditor = editor;
    this.loading.set(false);
    const place = this.place();
    if (place) this.applyPlace(place);
  }

  private dispose(): void {
    this.removed = true;
    for (const subscription of this.subscriptions) subscription.dispose();
    this.subscriptions = [];
    const model = this.editor?.getModel();
    this.editor?.dispose();
    model?.dispose();
    this.editor = null;
  }
}
