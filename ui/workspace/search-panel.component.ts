import { ChangeDetectionStrategy, Component, ElementRef, computed, effect, inject, signal, untracked, viewChild } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import type { SearchMatch } from '../bridge/search-commands';
import { FileResults, FolderSearch, SearchOption } from '../session/folder-search';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { SidebarPanel } from '../session/sidebar-panel';

/** How many match rows are drawn at first; more on request. A common word matches thousands of
 * lines, and drawing them all would hold the page for a second while the user types. */
export const ROWS_AT_FIRST = 100;
export const ROWS_MORE = 1000;

/** One row of the result list: a match of a file, in list order. */
interface ResultRow {
  readonly id: string;
  /** The row's place in the whole list. */
  readonly index: number;
  /** Who the row is while files come in before it: its file and its match there. */
  readonly key: string;
  readonly file: FileResults;
  readonly match: SearchMatch;
  readonly before: string;
  readonly hit: string;
  readonly after: string;
  readonly cut: boolean;
}

/** At most this much of a line is kept before its match, so the match shows in a narrow sidebar. */
const CONTEXT_BEFORE = 24;

/** A match's line split around the match, for the highlight. */
export function splitLine(match: SearchMatch): Pick<ResultRow, 'before' | 'hit' | 'after' | 'cut'> {
  const start = Math.max(0, match.column - match.textStart);
  const end = Math.min(match.text.length, start + match.length);
  let from = Math.max(0, start - CONTEXT_BEFORE);
  // Never half of a surrogate pair.
  if (from > 0 && /[\uDC00-\uDFFF]/.test(match.text[from])) from--;
  return { before: match.text.slice(from, start), hit: match.text.slice(start, end), after: match.text.slice(end), cut: match.textStart > 0 || from > 0 };
}

function makeRow(file: FileResults, f: number, m: number, index: number): ResultRow {
  const match = file.matches[m];
  return { id: `ruvo-search-${f}-${m}`, index, key: `${m}:${file.path}`, file, match, ...splitLine(match) };
}

/** The row at `index` of the whole list, or null. */
function rowAt(files: readonly FileResults[], index: number): ResultRow | null {
  if (index < 0) return null;
  let first = 0;
  for (let f = 0; f < files.length; f++) {
    const count = files[f].matches.length;
    if (index < first + count) return makeRow(files[f], f, index - first, index);
    first += count;
  }
  return null;
}

/**
 * Find in folder in the sidebar: the query field with its three toggles, the results grouped by
 * file, and a summary. The arrow keys move through the results from the field; Enter or a click
 * opens the file at the match, with the match selected.
 */
@Component({
  selector: 'app-search-panel',
  imports: [TranslatePipe],
  template: `
    <div class="flex shrink-0 flex-col gap-1 px-2 pb-2">
      <div class="flex items-center gap-1">
        <input
          #field
          type="search"
          class="input input-xs min-w-0 flex-1"
          role="combobox"
          aria-autocomplete="list"
          aria-controls="ruvo-search-results"
          [attr.aria-expanded]="total() > 0"
          [attr.aria-activedescendant]="activeRow()?.id ?? null"
          [attr.aria-label]="'search.query' | translate"
          [placeholder]="'search.placeholder' | translate"
          [value]="search.query()"
          (input)="onInput($event)"
          (keydown)="onKey($event)"
          data-testid="search-query"
        />
        @for (toggle of toggles; track toggle.option) {
          <button
            type="button"
            class="btn btn-ghost btn-xs btn-square font-mono"
            [class.btn-active]="isOn(toggle.option)"
            [attr.aria-pressed]="isOn(toggle.option)"
            [attr.aria-label]="toggle.label | translate"
            [title]="toggle.label | translate"
            [attr.data-testid]="'search-' + toggle.option"
            (click)="search.toggle(toggle.option)"
          >{{ toggle.glyph }}</button>
        }
      </div>
      <div class="min-h-4 text-[0.6875rem] text-[var(--ruvo-text-muted)]" role="status" data-testid="search-summary">
        @if (search.error(); as error) {
          <span class="text-error" data-testid="search-error">{{ error }}</span>
        } @else if (search.summary(); as done) {
          @if (done.matches === 0) {
            {{ 'search.noResults' | translate }}
          } @else {
            {{ 'search.summary' | translate: { matches: done.matches, files: done.files } }}
          }
          @if (done.truncated) {
            {{ 'search.truncated' | translate }}
          }
          @if (done.skipped.tooLarge + done.skipped.notText > 0) {
            {{ 'search.skipped' | translate: { count: done.skipped.tooLarge + done.skipped.notText } }}
          }
        } @else if (search.running()) {
          {{ 'search.searching' | translate }}
        }
      </div>
    </div>
    <div id="ruvo-search-results" class="min-h-0 flex-1 overflow-y-auto pb-2 text-xs" role="listbox" [attr.aria-label]="'search.results' | translate" data-testid="search-results">
      @for (group of shownGroups(); track group.file.path) {
        <div class="ruvo-search-group" role="group" [attr.aria-label]="group.file.relative">
          <div class="flex items-center gap-2 truncate px-2 pt-1 font-semibold" [title]="group.file.relative" data-testid="search-file">
            <span class="min-w-0 flex-1 truncate">{{ group.file.relative }}</span>
            <span class="badge badge-ghost badge-xs">{{ group.file.matches.length }}</span>
          </div>
          @for (row of group.rows; track row.key) {
            <div
              [id]="row.id"
              role="option"
              class="cursor-pointer truncate py-px pl-5 pr-2 font-mono hover:bg-[var(--ruvo-surface-muted)]"
              [class.ruvo-search-active]="row.id === activeRow()?.id"
              [attr.aria-selected]="row.id === activeRow()?.id"
              [title]="row.match.line + ': ' + row.match.text"
              data-testid="search-match"
              (mousedown)="$event.preventDefault()"
              (click)="open(row)"
            ><span class="text-[var(--ruvo-text-muted)]">{{ row.match.line }}: </span>{{ row.cut ? '…' : '' }}{{ row.before }}<mark>{{ row.hit }}</mark>{{ row.after }}</div>
          }
        </div>
      }
      @if (hiddenRows() > 0) {
        <button type="button" class="btn btn-ghost btn-xs m-1" data-testid="search-more" (click)="shown.set(shown() + ROWS_MORE)">
          {{ 'search.showMore' | translate: { count: hiddenRows() } }}
        </button>
      }
    </div>
  `,
  styles: `
    .ruvo-search-group { content-visibility: auto; contain-intrinsic-size: auto 3rem; }
    .ruvo-search-active { background: var(--ruvo-selection); outline: 1px solid var(--ruvo-accent); outline-offset: -1px; }
    mark { background: color-mix(in srgb, var(--ruvo-accent) 30%, transparent); color: inherit; border-radius: 2px; }
  `,
  host: { class: 'flex min-h-0 flex-col' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SearchPanelComponent {
  protected readonly search = inject(FolderSearch);
  private readonly coordinator = inject(WorkspaceCoordinator);
  private readonly panel = inject(SidebarPanel);
  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');
  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);

  protected readonly toggles: readonly { option: SearchOption; glyph: string; label: string }[] = [
    { option: 'caseSensitive', glyph: 'Aa', label: 'search.caseSensitive' },
    { option: 'wholeWord', glyph: 'ab', label: 'search.wholeWord' },
    { option: 'regex', glyph: '.*', label: 'search.regex' },
  ];

  /** How many matches the list holds. */
  protected readonly total = computed(() => this.search.results().reduce((sum, file) => sum + file.matches.length, 0));
  protected readonly ROWS_MORE = ROWS_MORE;
  /** How many rows are drawn; the arrow keys reveal more as they reach the end. */
  protected readonly shown = signal(ROWS_AT_FIRST);
  /**
   * The files with their drawn rows, in list order. Only the drawn rows are made: while a search
   * streams in, the list is made again a frame at a time, and a common word matches thousands of lines.
   */
  protected readonly shownGroups = computed(() => {
    const groups: { file: FileResults; rows: ResultRow[] }[] = [];
    const shown = this.shown();
    const files = this.search.results();
    let index = 0;
    for (let f = 0; f < files.length && index < shown; f++) {
      const file = files[f];
      const rows: ResultRow[] = [];
      for (let m = 0; m < file.matches.length && index < shown; m++, index++) rows.push(makeRow(file, f, m, index));
      groups.push({ file, rows });
    }
    return groups;
  });
  protected readonly hiddenRows = computed(() => Math.max(0, this.total() - this.shown()));
  private readonly activeIndex = signal(0);
  protected readonly activeRow = computed<ResultRow | null>(() => rowAt(this.search.results(), Math.min(this.activeIndex(), this.total() - 1)));

  constructor() {
    effect(() => {
      if (this.panel.focusSearch() === 0) return;
      const field = this.field().nativeElement;
      field.focus();
      field.select();
      // Shown again: the folder may have changed meanwhile, so the rows are made afresh.
      if (untracked(() => this.search.query()) !== '') void this.search.searchNow();
    });
    // A new result list starts at its first row, with the first rows drawn.
    effect(() => {
      this.search.results();
      this.activeIndex.set(0);
      this.shown.set(ROWS_AT_FIRST);
    });
  }

  protected isOn(option: SearchOption): boolean {
    return option === 'regex' ? this.search.regex() : option === 'caseSensitive' ? this.search.caseSensitive() : this.search.wholeWord();
  }

  protected onInput(event: Event): void {
    this.search.setQuery((event.target as HTMLInputElement).value);
  }

  protected onKey(event: KeyboardEvent): void {
    const count = this.total();
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp': {
        if (count === 0) return;
        event.preventDefault();
        const step = event.key === 'ArrowDown' ? 1 : -1;
        const next = (Math.min(this.activeIndex(), count - 1) + step + count) % count;
        if (next >= this.shown()) this.shown.set(next + ROWS_MORE);
        this.activeIndex.set(next);
        this.revealActive();
        return;
      }
      case 'Enter': {
        event.preventDefault();
        const row = this.activeRow();
        if (row) this.open(row);
        else void this.search.searchNow();
        return;
      }
      case 'Escape':
        event.preventDefault();
        this.panel.showFiles();
        return;
    }
  }

  protected open(row: ResultRow): void {
    this.activeIndex.set(row.index);
    const { line, column, length } = row.match;
    void this.coordinator.openAt(row.file.path, { line, column: column + 1, scrollProgress: 0, selectLength: length });
  }

  private revealActive(): void {
    const id = this.activeRow()?.id;
    if (!id) return;
    queueMicrotask(() => this.host.nativeElement.querySelector(`#${id}`)?.scrollIntoView({ block: 'nearest' }));
  }
}
