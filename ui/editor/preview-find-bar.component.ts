import { ChangeDetectionStrategy, Component, DestroyRef, ElementRef, afterNextRender, computed, inject, input, output, signal, viewChild } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { ChevronDown, ChevronUp, LucideAngularModule, X } from 'lucide-angular';

/** What the bar searches: the rendered document. */
export interface FindTarget {
  findText(query: string): Range[];
}

const ALL = 'ruvo-find';
const CURRENT = 'ruvo-find-current';

/** The highlight registry where the browser has one (WebKit and Chromium do). */
function highlights(): HighlightRegistry | null {
  return typeof CSS !== 'undefined' && 'highlights' in CSS ? CSS.highlights : null;
}

/**
 * Find in Preview view: a query field with the match count, next and previous (Enter, Shift+Enter,
 * F3, Shift+F3, the buttons), every match highlighted and the current one scrolled into view;
 * Escape or the close button closes it.
 */
@Component({
  selector: 'app-preview-find-bar',
  imports: [TranslatePipe, LucideAngularModule],
  template: `
    <div class="flex items-center gap-1 border-b border-[var(--ruvo-border)] bg-[var(--ruvo-surface-raised)] px-2 py-1 text-sm" role="search" data-testid="preview-find">
      <input
        #field
        type="search"
        class="input input-sm w-64"
        data-testid="preview-find-input"
        [attr.aria-label]="'find.label' | translate"
        [placeholder]="'find.label' | translate"
        [value]="query()"
        (input)="search(field.value)"
        (keydown)="onKey($event)"
      />
      <span class="min-w-[6rem] px-1 text-xs text-[var(--ruvo-text-muted)]" data-testid="preview-find-count" aria-live="polite">{{ countText() | translate: countParams() }}</span>
      <button type="button" class="btn btn-ghost btn-xs btn-square" data-testid="preview-find-previous" [attr.aria-label]="'shortcuts.findPrevious' | translate" (click)="step(-1)">
        <lucide-icon [img]="icons.ChevronUp" [size]="14" />
      </button>
      <button type="button" class="btn btn-ghost btn-xs btn-square" data-testid="preview-find-next" [attr.aria-label]="'shortcuts.findNext' | translate" (click)="step(1)">
        <lucide-icon [img]="icons.ChevronDown" [size]="14" />
      </button>
      <button type="button" class="btn btn-ghost btn-xs btn-square ml-auto" data-testid="preview-find-close" [attr.aria-label]="'find.close' | translate" (click)="closed.emit()">
        <lucide-icon [img]="icons.X" [size]="14" />
      </button>
    </div>
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PreviewFindBarComponent {
  readonly target = input<FindTarget | null>(null);
  readonly closed = output<void>();

  protected readonly icons = { ChevronDown, ChevronUp, X };
  protected readonly query = signal('');
  private readonly matches = signal<readonly Range[]>([]);
  private readonly current = signal(-1);
  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');

  protected readonly countText = computed(() =>
    this.query() === '' ? 'find.empty' : this.matches().length === 0 ? 'find.none' : 'find.count',
  );
  protected readonly countParams = computed(() => ({ index: this.current() + 1, count: this.matches().length }));

  constructor() {
    afterNextRender(() => this.focus());
    inject(DestroyRef).onDestroy(() => {
      highlights()?.delete(ALL);
      highlights()?.delete(CURRENT);
    });
  }

  focus(): void {
    const field = this.field().nativeElement;
    field.focus();
    field.select();
  }

  protected search(query: string): void {
    this.query.set(query);
    this.matches.set(this.target()?.findText(query) ?? []);
    this.current.set(this.matches().length > 0 ? 0 : -1);
    this.show();
  }

  protected step(delta: 1 | -1): void {
    // The document may have changed since the last search: look again, then move on from the same place.
    const before = this.current();
    this.matches.set(this.target()?.findText(this.query()) ?? []);
    const count = this.matches().length;
    this.current.set(count === 0 ? -1 : (((before + delta) % count) + count) % count);
    this.show();
  }

  protected onKey(event: KeyboardEvent): void {
    if (event.key === 'Enter' || event.key === 'F3') {
      event.preventDefault();
      this.step(event.shiftKey ? -1 : 1);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      this.closed.emit();
    }
  }

  private show(): void {
    const registry = highlights();
    const matches = this.matches();
    const current = matches[this.current()];
    if (registry) {
      registry.set(ALL, new Highlight(...matches));
      registry.set(CURRENT, current ? new Highlight(current) : new Highlight());
    }
    current?.startContainer.parentElement?.scrollIntoView({ block: 'center' });
  }
}
