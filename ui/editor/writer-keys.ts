import type * as Monaco from 'monaco-editor';
import { InlineFormat, KeyResult, TextEdit, continueList, indentList, renumberList, toggleHeading, toggleInline, toggleLink } from './markdown-keys';

/** The format commands the Format menu and the keys run on the editor. */
export type FormatCommand = InlineFormat | 'link' | `heading${1 | 2 | 3 | 4 | 5 | 6}`;

/** The context key that holds while the editor shows Markdown: the writer's keys apply then. */
const MARKDOWN_KEY = 'ruvoMarkdown';

/** A numbered list item's line. */
const NUMBERED_ITEM = /^\s*\d+[.)]\s/;

export interface WriterKeys {
  /** Runs a format command on the selection, as its key does; false where it does not apply. */
  run(command: FormatCommand): boolean;
  setLanguage(language: string): void;
  dispose(): void;
}

/**
 * The writer's keys of a Markdown document: Ctrl+B, Ctrl+I, Ctrl+Shift+C and Ctrl+K toggle bold,
 * italic, inline code and a link, Ctrl+Alt+1…6 a heading; Enter continues a list or a quote, Tab
 * and Shift+Tab indent and outdent list items. Each change is one undo step. In Markdown and plain
 * text F1 opens nothing: the editor's command palette is a programmer's tool. The keys are the
 * editor's own commands (not actions), so they stay off its command palette, and they run only
 * on their own keys: typing goes through the editor untouched. An edit that takes lines out of a
 * numbered list or puts some in (deleting an item, pasting lines) renumbers the list in the same
 * undo step; an edit within one line costs one comparison.
 */
export function installWriterKeys(
  editor: Monaco.editor.IStandaloneCodeEditor,
  monaco: typeof Monaco,
  language: string,
): WriterKeys {
  const context = editor.createContextKey<boolean>(MARKDOWN_KEY, language === 'markdown');
  const isProse = (id: string) => id === 'markdown' || id === 'plaintext';
  let prose = isProse(language);
  const { KeyMod, KeyCode } = monaco;

  /** True while the keys make their own edits, which renumber what they need themselves. */
  let applying = false;

  /** Makes the edits as one undo step; `then` may add edits to the same step, read off the text they left. */
  const apply = (source: string, result: KeyResult | null, then?: (model: Monaco.editor.ITextModel) => readonly TextEdit[]): boolean => {
    if (result === null || editor.getOption(monaco.editor.EditorOption.readOnly)) return false;
    applying = true;
    try {
      return applyEdits(source, result, then);
    } finally {
      applying = false;
    }
  };
  const applyEdits = (source: string, result: KeyResult, then?: (model: Monaco.editor.ITextModel) => readonly TextEdit[]): boolean => {
    const s = result.selection;
    const selection = new monaco.Selection(s.startLineNumber, s.startColumn, s.endLineNumber, s.endColumn);
    editor.pushUndoStop();
    editor.executeEdits(
      source,
      result.edits.map((edit) => ({ range: edit.range, text: edit.text, forceMoveMarkers: true })),
      [selection],
    );
    const model = editor.getModel();
    const more = model && then ? then(model) : [];
    if (more.length > 0) editor.executeEdits(source, more.map((edit) => ({ range: edit.range, text: edit.text })), [editor.getSelection() ?? selection]);
    editor.pushUndoStop();
    editor.revealPosition({ lineNumber: s.endLineNumber, column: s.endColumn });
    return true;
  };

  /** The one selection the keys work on; several cursors are left to the editor. */
  const single = (): Monaco.Selection | null => {
    const selections = editor.getSelections();
    return selections && selections.length === 1 ? selections[0] : null;
  };

  const run = (command: FormatCommand): boolean => {
    const model = editor.getModel();
    const selection = single();
    if (!model || !selection || !context.get()) return false;
    if (command === 'link') return apply('ruvo.format', toggleLink(model, selection));
    if (command.startsWith('heading')) return apply('ruvo.format', toggleHeading(model, selection, Number(command.slice(7))));
    return apply('ruvo.format', toggleInline(model, selection, command as InlineFormat));
  };

  const when = `${MARKDOWN_KEY} && editorTextFocus && !editorReadonly`;
  const formatKeys: [number, FormatCommand][] = [
    [KeyMod.CtrlCmd | KeyCode.KeyB, 'bold'],
    [KeyMod.CtrlCmd | KeyCode.KeyI, 'italic'],
    [KeyMod.CtrlCmd | KeyMod.Shift | KeyCode.KeyC, 'code'],
    [KeyMod.CtrlCmd | KeyCode.KeyK, 'link'],
    ...([1, 2, 3, 4, 5, 6] as const).map(
      (level): [number, FormatCommand] => [KeyMod.CtrlCmd | KeyMod.Alt | (KeyCode.Digit0 + level), `heading${level}`],
    ),
  ];
  for (const [key, command] of formatKeys) editor.addCommand(key, () => void run(command), when);

  // Enter and Tab fall back to what the editor does with them wherever a list does not take them.
  const plain = `${when} && !suggestWidgetVisible && !inSnippetMode && !findWidgetVisible`;
  const listKey = (
    key: number,
    take: (model: Monaco.editor.ITextModel, selection: Monaco.Selection) => KeyResult | null,
    fallback: () => void,
    then?: (model: Monaco.editor.ITextModel, selection: Monaco.Selection) => readonly TextEdit[],
  ) =>
    editor.addCommand(
      key,
      () => {
        const model = editor.getModel();
        const selection = single();
        const after = then && selection ? (m: Monaco.editor.ITextModel) => then(m, selection) : undefined;
        if (!model || !selection || !apply('ruvo.list', take(model, selection), after)) fallback();
      },
      plain,
    );
  // Items that moved a level renumber both the list they left and the one they joined.
  const renumber = (model: Monaco.editor.ITextModel, selection: Monaco.Selection) => renumberList(model, selection.startLineNumber);
  listKey(KeyCode.Enter, continueList, () => editor.trigger('keyboard', 'type', { text: '\n' }));
  listKey(KeyCode.Tab, (model, selection) => indentList(model, selection, false), () => editor.trigger('keyboard', 'tab', null), renumber);
  listKey(
    KeyMod.Shift | KeyCode.Tab,
    (model, selection) => indentList(model, selection, true),
    () => editor.trigger('keyboard', 'outdent', null),
    renumber,
  );

  // Lines joined or split inside a numbered list: the list follows in the same undo step (no undo
  // stop between the user's edit and this one). Undo and redo replay what was recorded.
  const lineEdits = editor.onDidChangeModelContent((event) => {
    if (applying || event.isUndoing || event.isRedoing || event.isFlush || !context.get()) return;
    const starts = event.changes
      .filter((change) => change.range.startLineNumber !== change.range.endLineNumber || change.text.includes('\n'))
      .map((change) => change.range.startLineNumber);
    if (starts.length === 0) return;
    queueMicrotask(() => {
      const model = editor.getModel();
      if (!model || applying) return;
      for (const start of new Set(starts)) {
        const line = Math.min(start, model.getLineCount());
        const near = [line - 1, line, line + 1].some((n) => n >= 1 && n <= model.getLineCount() && NUMBERED_ITEM.test(model.getLineContent(n)));
        if (!near) continue;
        const edits = renumberList(model, NUMBERED_ITEM.test(model.getLineContent(line)) ? line : Math.min(line + 1, model.getLineCount()));
        if (edits.length === 0) continue;
        applying = true;
        try {
          editor.executeEdits('ruvo.list', edits.map((edit) => ({ range: edit.range, text: edit.text })));
        } finally {
          applying = false;
        }
      }
    });
  });

  // Taken before the editor sees it: its palette's key binding cannot be overridden per editor.
  const noPalette = (event: KeyboardEvent) => {
    if (event.key === 'F1' && prose) {
      event.preventDefault();
      event.stopPropagation();
    }
  };
  const root = editor.getDomNode();
  root?.addEventListener('keydown', noPalette, true);

  return {
    run,
    dispose: () => {
      root?.removeEventListener('keydown', noPalette, true);
      lineEdits.dispose();
    },
    setLanguage: (value) => {
      context.set(value === 'markdown');
      prose = isProse(value);
    },
  };
}
