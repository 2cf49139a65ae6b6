import { ApplicationRef, Injectable, effect, inject, signal, untracked } from '@angular/core';
import { SearchCommands, SearchDoneMessage, SearchMatch, SearchMessage } from '../bridge/search-commands';
import { SessionErrors } from './session-errors';
import { WorkspaceStore } from './workspace-store';

/** How long typing pauses before the folder is searched again. */
export const SEARCH_PAUSE_MS = 40;

export interface FileResults {
  readonly path: string;
  /** Below the folder, as the panel shows it. */
  readonly relative: string;
  readonly matches: readonly SearchMatch[];
}

export type SearchOption = 'regex' | 'caseSensitive' | 'wholeWord';

function byRelativePath(a: FileResults, b: FileResults): number {
  const x = a.relative.toLowerCase();
  const y = b.relative.toLowerCase();
  return x < y ? -1 : x > y ? 1 : a.relative < b.relative ? -1 : a.relative > b.relative ? 1 : 0;
}

/** Two lists in path order made one: a frame's few new files go in among the many already shown without sorting those again. */
function mergeSorted(a: readonly FileResults[], b: readonly FileResults[]): FileResults[] {
  const out: FileResults[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) out.push(byRelativePath(b[j], a[i]) < 0 ? b[j++] : a[i++]);
  while (i < a.length) out.push(a[i++]);
  while (j < b.length) out.push(b[j++]);
  return out;
}

/**
 * Find in folder: the query and its options, and the results of the latest search as they come
 * in, grouped by file in path order. Typing searches again after a short pause; each search
 * replaces the last one's results (so a file changed on disk shows what it holds now), and the
 * native side cancels the search before. The first results go on screen as they come; the rest,
 * arriving in a burst, once a frame.
 */
@Injectable({ providedIn: 'root' })
export class FolderSearch {
  private readonly commands = inject(SearchCommands);
  private readonly workspace = inject(WorkspaceStore);
  private readonly errors = inject(SessionErrors);
  private readonly app = inject(ApplicationRef);

  readonly query = signal('');
  readonly regex = signal(false);
  readonly caseSensitive = signal(false);
  readonly wholeWord = signal(false);
  private readonly _results = signal<readonly FileResults[]>([]);
  private readonly _summary = signal<SearchDoneMessage | null>(null);
  private readonly _error = signal<string | null>(null);
  private readonly _running = signal(false);
  readonly results = this._results.asReadonly();
  /** The final message of the latest search; null while one runs or before the first. */
  readonly summary = this._summary.asReadonly();
  /** Why the latest query could not be searched (a bad pattern), in the user's language. */
  readonly error = this._error.asReadonly();
  readonly running = this._running.asReadonly();

  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private pending: FileResults[] = [];
  private fresh = false;
  private frame: number | null = null;

  constructor() {
    // Another folder, or none: the results belonged to the one before.
    effect(() => {
      this.workspace.rootPath();
      untracked(() => this.reset());
    });
  }

  setQuery(text: string): void {
    this.query.set(text);
    this.schedule(SEARCH_PAUSE_MS);
  }

  toggle(option: SearchOption): void {
    const flag = option === 'regex' ? this.regex : option === 'caseSensitive' ? this.caseSensitive : this.wholeWord;
    flag.update((on) => !on);
    this.schedule(0);
  }

  /** Searches now with what is typed (Enter, or the panel shown again). */
  searchNow(): Promise<void> {
    this.cancelTimer();
    return this.run();
  }

  private schedule(delay: number): void {
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run();
    }, delay);
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private reset(): void {
    this.cancelTimer();
    this.generation++;
    this.pending = [];
    this._results.set([]);
    this._summary.set(null);
    this._error.set(null);
    this._running.set(false);
  }

  private async run(): Promise<void> {
    const generation = ++this.generation;
    const root = this.workspace.rootPath();
    const query = this.query();
    this.pending = [];
    this._error.set(null);
    if (root === null || query === '') {
      this._results.set([]);
      this._summary.set(null);
      this._running.set(false);
      return;
    }
    this._running.set(true);
    this._summary.set(null);
    // The old rows stay until the first new ones come, so the list does not flash empty per key.
    this.fresh = true;
    const onMessage = (message: SearchMessage) => {
      if (generation !== this.generation) return;
      if ('done' in message) {
        this.flush();
        if (this.fresh) this._results.set([]);
        this.fresh = false;
        this._summary.set(message);
        this._running.set(false);
        return;
      }
      this.pending.push({ path: message.path, relative: message.path.slice(root.length + 1), matches: message.matches });
      // The first rows of a search go on screen at once, drawn before this message's handler
      // returns: the scheduled pass would wait behind the burst of messages that follows. Later
      // ones are gathered a frame at a time.
      if (this.fresh) {
        this.flush();
        this.app.tick();
      } else {
        this.frame ??= requestAnimationFrame(() => this.flush());
      }
    };
    try {
      await this.commands.start({ query, regex: this.regex(), caseSensitive: this.caseSensitive(), wholeWord: this.wholeWord() }, onMessage);
    } catch (err) {
      if (generation !== this.generation) return;
      this._results.set([]);
      this._error.set(this.errors.describe(err));
      this._running.set(false);
    }
  }

  private flush(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.frame = null;
    if (this.pending.length === 0) return;
    const base = this.fresh ? [] : this._results();
    this.fresh = false;
    this._results.set(mergeSorted(base, this.pending.sort(byRelativePath)));
    this.pending = [];
  }
}
