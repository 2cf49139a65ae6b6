import type * as Monaco from 'monaco-editor';
import type { SpellBlockRef, SpellReply, SpellRequest } from './spell-messages';
import { LineWindow, Misspelling, SpellMarkCache, batches, blockMarks, splitBatch } from './spell-marks';
import { QuietTime } from '../quiet-time';
import { PAUSE_WORK } from '../pause-work';

/** Quiet time after an edit before the changed blocks are checked. */
export const SPELL_DELAY_MS = 400;
/** Text per native call: a few milliseconds of the shell's time, so input keeps flowing between calls. */
export const SPELL_BATCH_UNITS = 8192;
/** Markers of the spell checker; quick fixes look for this code. */
export const SPELL_MARKER_CODE = 'ruvo-spell';
const MARKER_OWNER = 'ruvo-spell';
/**
 * Lines above and below the view whose misspellings are marked too. Only these are marked: the
 * editor shows no more than 5,000 markers, so a long document marked whole lost its last marks,
 * and every placement replaced all of them.
 */
export const SPELL_MARGIN_LINES = 150;
/** After a scroll near the edge of the marked lines, the marks move along once this quiet time passes. */
export const SPELL_FOLLOW_MS = 30;

/** Where the session sends documents and asks about words; the worker and the native checker. */
export interface SpellBackend {
  /** The prose blocks of `request.source`; only blocks not sent before carry their text. */
  blocks(request: Omit<SpellRequest, 'session'>): Promise<SpellReply>;
  /** Tells the block source to send every text again (the page dropped its results). */
  resetBlocks(): void;
  /** The editor is gone. */
  end(): void;
  check(text: string, language: string): Promise<Misspelling[]>;
  /** The marker message for a word. */
  message(word: string): string;
}

/** Documents in these editor languages are prose and get checked. */
const CHECKED_LANGUAGES: Readonly<Record<string, SpellRequest['kind']>> = { markdown: 'markdown', plaintext: 'plaintext' };

/**
 * Spell checking of one code editor: after each pause in typing the document's prose blocks come
 * from the worker, the blocks never checked before go to the native checker in small batches, and
 * the markers are placed from the results of every block where it is now.
 */
export class SpellEditorSession {
  private readonly cache = new SpellMarkCache();
  private readonly texts = new Map<number, string>();
  private cancelWait: (() => void) | null = null;
  private language: string | null = null;
  private ignored: ReadonlySet<string> = new Set();
  private blocks: readonly SpellBlockRef[] = [];
  private blocksVersion = -1;
  private running = false;
  private again = false;
  private readonly subscriptions: Monaco.IDisposable[];
  private disposed = false;
  /** The lines marked last; null before the first placement. */
  private placed: LineWindow | null = null;
  private followTimer: ReturnType<typeof setTimeout> | null = null;
  /** After a check that took long (a long document), the next waits for as long a pause. */
  private readonly quiet = new QuietTime(SPELL_DELAY_MS);

  constructor(
    private readonly monaco: typeof Monaco,
    private readonly editor: Monaco.editor.IStandaloneCodeEditor,
    private readonly backend: SpellBackend,
  ) {
    this.subscriptions = [
      editor.onDidChangeModelContent(() => this.schedule()),
      editor.onDidScrollChange(() => this.followView()),
      editor.onDidLayoutChange(() => this.followView()),
    ];
  }

  /** A new language (or null: off) drops every result and checks the document afresh. */
  setLanguage(language: string | null): void {
    if (language === this.language) return;
    this.language = language;
    this.cache.clear();
    this.texts.clear();
    this.backend.resetBlocks();
    this.blocksVersion = -1;
    this.schedule(0);
  }

  /** Words ignored for this session, or added to the dictionary: their marks go at once. */
  setIgnored(ignored: ReadonlySet<string>): void {
    this.ignored = ignored;
    this.placeMarkers();
  }

  /** The editor's language or document changed. */
  refresh(): void {
    this.schedule(0);
  }

  dispose(): void {
    this.disposed = true;
    this.cancelWait?.();
    if (this.followTimer !== null) clearTimeout(this.followTimer);
    for (const subscription of this.subscriptions) subscription.dispose();
    this.backend.end();
    const model = this.editor.getModel();
    if (model) this.monaco.editor.setModelMarkers(model, MARKER_OWNER, []);
  }

  private schedule(delay = this.quiet.delay): void {
    if (this.disposed) return;
    this.cancelWait?.();
    // The check and its marks wait for the keys to pause and start after a frame.
    this.cancelWait = PAUSE_WORK.after(delay, () => {
      this.cancelWait = null;
      void this.run();
    });
  }

  /** One check at a time; an edit during one runs another after it. */
  private async run(): Promise<void> {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    const checked = this.quiet.start();
    try {
      await this.check();
      checked();
    } catch (error) {
      console.error('ruvo: spell check failed', error);
    } finally {
      this.running = false;
      if (this.again && !this.disposed) {
        this.again = false;
        this.schedule();
      }
    }
  }

  private async check(): Promise<void> {
    const model = this.editor.getModel();
    const language = this.language;
    const kind = model ? CHECKED_LANGUAGES[model.getLanguageId()] : undefined;
    if (!model || !language || !kind) {
      this.blocks = [];
      if (model) this.monaco.editor.setModelMarkers(model, MARKER_OWNER, []);
      return;
    }
    const version = model.getVersionId();
    const reply = await this.backend.blocks({ version, source: model.getValue(), kind });
    if ('error' in reply) throw new Error(reply.error);
    for (const block of reply.blocks) if (block.text !== undefined) this.texts.set(block.id, block.text);
    this.blocks = reply.blocks;
    this.blocksVersion = reply.version;
    this.cache.retain(reply.blocks);
    const live = new Set(reply.blocks.map((b) => b.id));
    for (const id of this.texts.keys()) if (!live.has(id)) this.texts.delete(id);

    const unchecked = new Map<number, string>();
    for (const block of reply.blocks) if (!this.cache.has(block.id)) unchecked.set(block.id, this.texts.get(block.id) ?? '');
    for (const batch of batches(unchecked, SPELL_BATCH_UNITS)) {
      const found = await this.backend.check(batch.text, language);
      if (this.disposed || language !== this.language) return;
      for (const [id, misses] of splitBatch(batch, found)) this.cache.set(id, blockMarks(unchecked.get(id) ?? '', misses));
      this.placeMarkers();
    }
    this.placeMarkers();
  }

  /** The lines in view (zero-based), or null while the editor shows none (hidden, not laid out). */
  private viewLines(): LineWindow | null {
    const ranges = this.editor.getVisibleRanges();
    if (ranges.length === 0) return null;
    return { from: ranges[0].startLineNumber - 1, to: ranges[ranges.length - 1].endLineNumber - 1 };
  }

  /** The marks follow the view: once it nears the edge of the marked lines, the lines around it get theirs. */
  private followView(): void {
    if (this.disposed || this.followTimer !== null) return;
    const view = this.viewLines();
    const placed = this.placed;
    if (!view || !placed) return;
    const slack = SPELL_MARGIN_LINES / 2;
    if ((placed.from === 0 || view.from >= placed.from + slack) && view.to <= placed.to - slack) return;
    this.followTimer = setTimeout(() => {
      this.followTimer = null;
      this.placeMarkers();
    }, SPELL_FOLLOW_MS);
  }

  /** Markers for the blocks as the worker last saw them, when that is still the text on screen. */
  private placeMarkers(): void {
    const model = this.editor.getModel();
    if (this.disposed || !model || model.getVersionId() !== this.blocksVersion) return;
    const view = this.viewLines() ?? { from: 0, to: 0 };
    const lines = { from: Math.max(0, view.from - SPELL_MARGIN_LINES), to: view.to + SPELL_MARGIN_LINES };
    this.placed = lines;
    const markers = this.cache.place(this.blocks, this.ignored, lines).map((mark) => ({
      severity: this.monaco.MarkerSeverity.Info,
      message: this.backend.message(mark.word),
      code: SPELL_MARKER_CODE,
      startLineNumber: mark.line + 1,
      startColumn: mark.start + 1,
      endLineNumber: mark.line + 1,
      endColumn: mark.end + 1,
    }));
    this.monaco.editor.setModelMarkers(model, MARKER_OWNER, markers);
  }
}
