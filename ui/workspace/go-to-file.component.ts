import { ChangeDetectionStrategy, Component, ElementRef, afterNextRender, computed, inject, signal, viewChild } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { ModalFrameComponent } from '../services/dialogs/modal-frame.component';
import { FuzzyFiltered, FuzzyTarget, fuzzyFilter } from '../session/fuzzy-match';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { WorkspaceStore } from '../session/workspace-store';
import { GoToFile } from '../session/go-to-file';

/** How many matches the picker lists. */
export const PICKER_LIMIT = 50;

interface PickerRow {
  readonly path: string;
  readonly relative: string;
  /** The relative path in runs, the matched letters marked. */
  readonly pieces: readonly { readonly text: string; readonly hit: boolean }[];
}

function pieces(text: string, positions: readonly number[]): PickerRow['pieces'] {
  const out: { text: string; hit: boolean }[] = [];
  const hits = new Set(positions);
  for (let i = 0; i < text.length; i++) {
    const hit = hits.has(i);
    const last = out[out.length - 1];
    if (last && last.hit === hit) last.text += text[i];
    else out.push({ text: text[i], hit });
  }
  return out;
}

/**
 * The one-line picker over every file of the folder: fuzzy matching on the path below the folder,
 * best first; the files opened lately first while the query is empty. Enter opens (after the
 * unsaved question), Escape closes.
 */
@Component({
  selector: 'app-go-to-file',
  imports: [TranslatePipe, ModalFrameComponent],
  template: `
    <app-modal-frame labelledBy="ruvo-go-to-file-label" maxWidth="36rem" [padded]="false" [backdropLabel]="'goToFile.close' | translate" (backdropClick)="goTo.close()">
      <div class="flex flex-col" data-testid="go-to-file" (keydown)="onKey($event)">
        <label id="ruvo-go-to-file-label" class="sr-only" for="ruvo-go-to-file-input">{{ 'goToFile.title' | translate }}</label>
        <input
          #field
          id="ruvo-go-to-file-input"
          data-autofocus
          type="text"
          class="input input-sm m-2 w-auto"
          role="combobox"
          aria-autocomplete="list"
          aria-controls="ruvo-go-to-file-list"
          aria-expanded="true"
          [attr.aria-activedescendant]="rows().length > 0 ? 'ruvo-go-to-file-' + active() : null"
          [placeholder]="'goToFile.placeholder' | translate"
          [value]="query()"
          (input)="onInput($event)"
          data-testid="go-to-file-query"
        />
        <ul id="ruvo-go-to-file-list" class="max-h-80 overflow-y-auto px-1 pb-2 text-sm" role="listbox" [attr.aria-label]="'goToFile.title' | translate">
          @for (row of rows(); track row.path; let i = $index) {
            <li
              [id]="'ruvo-go-to-file-' + i"
              role="option"
              class="cursor-pointer truncate rounded px-2 py-1"
              [class.ruvo-picker-active]="i === active()"
              [attr.aria-selected]="i === active()"
              [title]="row.relative"
              data-testid="go-to-file-row"
              (mousedown)="$event.preventDefault()"
              (click)="open(row)"
            >@for (piece of row.pieces; track $index) {@if (piece.hit) {<b class="text-[var(--ruvo-accent)]">{{ piece.text }}</b>} @else {<span>{{ piece.text }}</span>}}</li>
          } @empty {
            <li class="px-2 py-1 text-[var(--ruvo-text-muted)]" data-testid="go-to-file-empty">{{ 'goToFile.noMatch' | translate }}</li>
          }
        </ul>
      </div>
    </app-modal-frame>
  `,
  styles: `.ruvo-picker-active { background: var(--ruvo-selection); }`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class GoToFileComponent {
  protected readonly goTo = inject(GoToFile);
  private readonly workspace = inject(WorkspaceStore);
  private readonly coordinator = inject(WorkspaceCoordinator);
  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');
  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);

  protected readonly query = signal('');
  protected readonly active = signal(0);
  /** The last query's filter, and the files it filtered: a query that extends it goes on from there. */
  private narrowed: { filtered: FuzzyFiltered; from: readonly FuzzyTarget[] } | null = null;

  protected readonly rows = computed<readonly PickerRow[]>(() => {
    const { targets, paths } = this.goTo.files();
    const query = this.query().trim();
    const root = this.workspace.rootPath() ?? '';
    if (query === '') {
      this.narrowed = null;
      // The files opened lately first, then the rest in tree order.
      const recent = this.goTo.recent().filter((p) => p !== this.workspace.activePath());
      const seen = new Set(recent);
      const rest = paths.filter((p) => !seen.has(p)).slice(0, Math.max(0, PICKER_LIMIT - recent.length));
      return [...recent, ...rest].slice(0, PICKER_LIMIT).map((path) => {
        const relative = path.slice(root.length + 1);
        return { path, relative, pieces: [{ text: relative, hit: false }] };
      });
    }
    const last = this.narrowed;
    const filtered = fuzzyFilter(targets, query, PICKER_LIMIT, last && last.from === targets ? last.filtered : null);
    this.narrowed = { filtered, from: targets };
    return filtered.results.map((r) => ({ path: `${root}/${r.target.path}`, relative: r.target.path, pieces: pieces(r.target.path, r.positions) }));
  });

  constructor() {
    afterNextRender(() => this.field().nativeElement.focus());
  }

  protected onInput(event: Event): void {
    this.query.set((event.target as HTMLInputElement).value);
    this.active.set(0);
  }

  protected onKey(event: KeyboardEvent): void {
    const count = this.rows().length;
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        event.preventDefault();
        if (count > 0) this.active.set((this.active() + (event.key === 'ArrowDown' ? 1 : -1) + count) % count);
        queueMicrotask(() => this.host.nativeElement.querySelector(`#ruvo-go-to-file-${this.active()}`)?.scrollIntoView({ block: 'nearest' }));
        return;
      case 'Enter': {
        event.preventDefault();
        const row = this.rows()[this.active()];
        if (row) this.open(row);
        return;
      }
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        this.goTo.close();
        return;
    }
  }

  protected open(row: PickerRow): void {
    this.goTo.close();
    void this.coordinator.openAt(row.path);
  }
}
