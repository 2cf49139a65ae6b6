import { ChangeDetectionStrategy, Component, computed, input, output, signal } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { ListTree, LucideAngularModule } from 'lucide-angular';
import type { OutlineHeading } from '../services/markdown/markdown-render-engine';
import { outlineDepths } from './outline';

/** The document's headings, nested, beside the editor; folds to a narrow strip. */
@Component({
  selector: 'app-outline-panel',
  imports: [TranslatePipe, LucideAngularModule],
  template: `
    <button
      type="button"
      class="flex h-7 w-full shrink-0 items-center gap-1 px-1.5 text-xs text-[var(--ruvo-text-muted)] hover:text-[var(--ruvo-text)]"
      data-testid="outline-toggle"
      [attr.aria-expanded]="open()"
      [title]="(open() ? 'outline.hide' : 'outline.show') | translate"
      (click)="open.set(!open())"
    >
      <lucide-icon [img]="icons.ListTree" [size]="14" />
      @if (open()) {
        <span class="font-semibold">{{ 'outline.title' | translate }}</span>
      }
    </button>
    @if (open()) {
      <nav class="ruvo-outline-list min-h-0 flex-1 overflow-y-auto pb-2" data-testid="outline" [attr.aria-label]="'outline.title' | translate">
        @for (row of rows(); track $index) {
          <button
            type="button"
            class="block w-full truncate rounded py-0.5 pr-2 text-left hover:bg-ruvo-surface-muted"
            [class.font-semibold]="row.index === active()"
            [class.text-ruvo-accent]="row.index === active()"
            [attr.aria-current]="row.index === active() ? 'location' : null"
            [attr.data-level]="row.heading.level"
            [attr.data-depth]="row.depth"
            [style.padding-left.px]="8 + row.depth * 12"
            [title]="row.heading.text"
            (click)="pick.emit(row.heading)"
          >
            {{ row.heading.text }}
          </button>
        } @empty {
          <p class="px-2 text-[var(--ruvo-text-muted)]">{{ 'outline.empty' | translate }}</p>
        }
      </nav>
    }
  `,
  // The headings follow the text zoom, as the editor and the preview do.
  styles: `.ruvo-outline-list { font-size: calc(0.75rem * var(--ruvo-zoom, 1)); line-height: calc(1rem * var(--ruvo-zoom, 1)); }`,
  host: {
    class: 'flex h-full shrink-0 flex-col border-r border-[var(--ruvo-border)] bg-[var(--ruvo-surface)]',
    '[class.w-56]': 'open()',
    '[class.w-7]': '!open()',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class OutlinePanelComponent {
  readonly headings = input.required<readonly OutlineHeading[]>();
  /** The index of the heading that holds the cursor; -1 for none. */
  readonly active = input(-1);
  readonly pick = output<OutlineHeading>();
  protected readonly open = signal(false);
  protected readonly icons = { ListTree };

  protected readonly rows = computed(() => {
    const headings = this.headings();
    const depths = outlineDepths(headings);
    return headings.map((heading, index) => ({ heading, index, depth: depths[index] }));
  });
}
