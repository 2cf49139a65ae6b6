import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type * as Monaco from 'monaco-editor';
import { createMarkdownParser } from '../markdown/markdown-parser';
import { SpellBlockIndex } from './spell-block-index';
import { SPELL_DELAY_MS, SPELL_FOLLOW_MS, SPELL_MARGIN_LINES, SpellBackend, SpellEditorSession } from './spell-editor-session';
import type { Misspelling } from './spell-marks';
import type { SpellReply } from './spell-messages';
import { markdownProse, recordSkippedInline } from './spell-regions';
import { runPauseWorkOnTimers } from '../testing/pause-work';

const md = createMarkdownParser(() => 'Copy');
recordSkippedInline(md);

interface Marker {
  startLineNumber: number;
  startColumn: number;
  endColumn: number;
  message: string;
}

/**
 * An editor holding one model whose text the test sets; content listeners fire on each change.
 * It shows 40 lines, from `scroll`'s line on.
 */
function fakeEditor(initial: string, languageId = 'markdown') {
  let text = initial;
  let version = 1;
  let top = 1;
  const listeners: (() => void)[] = [];
  const scrolls: (() => void)[] = [];
  const listen = (list: (() => void)[]) => (listener: () => void) => {
    list.push(listener);
    return { dispose: () => list.splice(list.indexOf(listener), 1) };
  };
  const model = { getValue: () => text, getVersionId: () => version, getLanguageId: () => languageId };
  const editor = {
    getModel: () => model,
    getVisibleRanges: () => [{ startLineNumber: top, endLineNumber: top + 39 }],
    onDidChangeModelContent: listen(listeners),
    onDidScrollChange: listen(scrolls),
    onDidLayoutChange: listen([]),
  };
  const markers: Marker[][] = [];
  const monaco = {
    MarkerSeverity: { Info: 2 },
    editor: { setModelMarkers: (_model: unknown, _owner: string, list: Marker[]) => markers.push(list) },
  };
  return {
    editor: editor as unknown as Monaco.editor.IStandaloneCodeEditor,
    monaco: monaco as unknown as typeof Monaco,
    markers,
    type(next: string) {
      text = next;
      version++;
      for (const listener of [...listeners]) listener();
    },
    scroll(line: number) {
      top = line;
      for (const listener of [...scrolls]) listener();
    },
  };
}

/** The worker's part done here, and a checker that knows every word but "wrod" and "teh". */
function fakeBackend() {
  const index = new SpellBlockIndex();
  const checked: string[] = [];
  let hold: Promise<void> | null = null;
  const backend: SpellBackend = {
    blocks: async (request): Promise<SpellReply> => {
      const blocks = index.refs(markdownProse(md, request.source));
      if (hold) await hold;
      return { session: 1, version: request.version, blocks };
    },
    resetBlocks: () => index.reset(),
    end: () => undefined,
    check: async (text): Promise<Misspelling[]> => {
      checked.push(text);
      return [...text.matchAll(/\b(wrod|teh)\b/g)].map((m) => ({ start: m.index, end: m.index + m[0].length, word: m[0], suggestions: [] }));
    },
    message: (word) => `unknown: ${word}`,
  };
  return { backend, checked, holdBlocks: (p: Promise<void> | null) => (hold = p) };
}

const placed = (list: Marker[] | undefined) => (list ?? []).map((m) => [m.startLineNumber, m.startColumn, m.endColumn, m.message]);

describe('spell checking one editor', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    runPauseWorkOnTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('checks the whole document once, then only the block being typed in, after typing pauses', async () => {
    const page = fakeEditor('First wrod.\n\nSecond block.\n\nThird teh.\n');
    const { backend, checked } = fakeBackend();
    const session = new SpellEditorSession(page.monaco, page.editor, backend);
    session.setLanguage('en');
    await vi.advanceTimersByTimeAsync(0);
    expect(checked).toEqual(['First wrod.\n\nSecond block.\n\nThird teh.']);
    expect(placed(page.markers.at(-1))).toEqual([
      [1, 7, 11, 'unknown: wrod'],
      [5, 7, 10, 'unknown: teh'],
    ]);

    // Three keystrokes in the second block, each inside the pause: one check, of that block only.
    page.type('First wrod.\n\nSecond blockx.\n\nThird teh.\n');
    await vi.advanceTimersByTimeAsync(SPELL_DELAY_MS / 2);
    page.type('First wrod.\n\nSecond blockxx.\n\nThird teh.\n');
    await vi.advanceTimersByTimeAsync(SPELL_DELAY_MS / 2);
    page.type('First wrod.\n\nSecond block\nwith teh.\n\nThird teh.\n');
    expect(checked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(SPELL_DELAY_MS);
    expect(checked.slice(1)).toEqual(['Second block\nwith teh.']);
    // The last block moved down a line and kept its mark without being checked again.
    expect(placed(page.markers.at(-1))).toEqual([
      [1, 7, 11, 'unknown: wrod'],
      [4, 6, 9, 'unknown: teh'],
      [6, 7, 10, 'unknown: teh'],
    ]);
    session.dispose();
  });

  it('places no marks from blocks of a text that changed while they were found', async () => {
    const page = fakeEditor('A wrod.\n');
    const { backend, holdBlocks } = fakeBackend();
    let release!: () => void;
    holdBlocks(new Promise((done) => (release = done)));
    const session = new SpellEditorSession(page.monaco, page.editor, backend);
    session.setLanguage('en');
    await vi.advanceTimersByTimeAsync(0);
    page.type('\n\nA wrod.\n');
    release();
    holdBlocks(null);
    await vi.advanceTimersByTimeAsync(0);
    // Lines 1 was right for the old text only: nothing is placed until the new text is checked.
    expect(page.markers.some((list) => list.length > 0)).toBe(false);
    await vi.advanceTimersByTimeAsync(SPELL_DELAY_MS);
    expect(placed(page.markers.at(-1))).toEqual([[3, 3, 7, 'unknown: wrod']]);
    session.dispose();
  });

  it('clears its marks when turned off, drops ignored words, and rechecks all in another language', async () => {
    const page = fakeEditor('teh wrod\n');
    const { backend, checked } = fakeBackend();
    const session = new SpellEditorSession(page.monaco, page.editor, backend);
    session.setLanguage('en');
    await vi.advanceTimersByTimeAsync(0);
    session.setIgnored(new Set(['teh']));
    expect(placed(page.markers.at(-1))).toEqual([[1, 5, 9, 'unknown: wrod']]);
    session.setLanguage(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(page.markers.at(-1)).toEqual([]);
    session.setLanguage('es');
    await vi.advanceTimersByTimeAsync(0);
    expect(checked).toEqual(['teh wrod', 'teh wrod']);
    session.dispose();
    expect(page.markers.at(-1)).toEqual([]);
  });

  it('marks only the lines around the view, and the marks follow a scroll', async () => {
    // A misspelling every tenth line of a long document.
    const paragraphs = Array.from({ length: 300 }, (_, n) => `Paragraph ${n} has teh word.\n\nFiller ${n}.\n\n\n\n\n\n\n\n`);
    const page = fakeEditor(paragraphs.join(''));
    const { backend, checked } = fakeBackend();
    const session = new SpellEditorSession(page.monaco, page.editor, backend);
    session.setLanguage('en');
    await vi.advanceTimersByTimeAsync(0);
    const lines = () => placed(page.markers.at(-1)).map(([line]) => line as number);
    // In view: lines 1 to 40; marked as well: the margin below. Every mark has its line.
    expect(lines()).toEqual(Array.from({ length: (40 + SPELL_MARGIN_LINES) / 10 }, (_, n) => 1 + n * 10));

    // A small scroll stays inside the marked lines: nothing is placed again.
    const placements = page.markers.length;
    const checks = checked.length;
    page.scroll(31);
    await vi.advanceTimersByTimeAsync(SPELL_FOLLOW_MS);
    expect(page.markers).toHaveLength(placements);

    // Far down, the marks come along, on the margin each side of the view, without checking again.
    page.scroll(1501);
    page.scroll(1511);
    await vi.advanceTimersByTimeAsync(SPELL_FOLLOW_MS);
    expect(page.markers).toHaveLength(placements + 1);
    const from = 1511 - SPELL_MARGIN_LINES;
    const to = 1511 + 39 + SPELL_MARGIN_LINES;
    expect(lines()).toEqual(Array.from({ length: 3000 / 10 }, (_, n) => 1 + n * 10).filter((line) => line >= from && line <= to));
    expect(checked).toHaveLength(checks);
    session.dispose();
  });

  it('leaves documents that are not prose alone', async () => {
    const page = fakeEditor('{"wrod": 1}', 'json');
    const { backend, checked } = fakeBackend();
    const session = new SpellEditorSession(page.monaco, page.editor, backend);
    session.setLanguage('en');
    await vi.advanceTimersByTimeAsync(0);
    expect(checked).toEqual([]);
    expect(page.markers.at(-1)).toEqual([]);
    session.dispose();
  });
});
