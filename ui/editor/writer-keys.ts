import type * as Monaco from 'monaco-editor';
import { InlineFormat, KeyResult, TextEdit, continueList, indentList, renumberList, toggleHeading, toggleInline, toggleLink } from './markdown-keys';

/** The format commands the Format menu and the keys run on the editor. */
export type FormatCommand = InlineFormat | 'link' | `heading${1 | 2 | 3 | 4 | 5 | 6}`;

export const FORMAT_COMMANDS: readonly FormatCommand[] = [
  'bold',
  'italic',
  'code',
  'link',
  'heading1',
  'heading2',
  'heading3',
  'heading4',
  'heading5',
  'heading6',
];

/** The context key that holds while the editor shows Markdown: the writer's keys apply then. */
const MARKDOWN_KEY = 'ruvoMarkdown';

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
 * on their own keys: typing goes through the editor untouched.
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

  /** Makes the edits as one undo step; `then` may add edits to the same step, read off the text they left. */
  const apply = (source: string, result: KeyResult | null, then?: (model: Monaco.editor.ITextModel) => readonly TextEdit[]): boolean => {
    if (result === null || editor.getOption(monaco.editor.EditorOption.readOnly)) return false;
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
    dispose: () => root?.removeEventListener('keydown', noPalette, true),
    setLanguage: (value) => {
      context.set(value === 'markdown');
      prose = isProse(value);
    },
  };
}
