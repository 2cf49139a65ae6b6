import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { Check, Circle, History, LoaderCircle, LucideAngularModule } from 'lucide-angular';
import { LocalHistory } from '../services/history/local-history';
import { DocumentCounts } from '../services/counts/document-counts';
import { EditorStore } from '../session/editor-store';
import { NoteLinks } from '../session/note-links';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { WorkspaceStore } from '../session/workspace-store';

/** The status bar: save state, cursor and counts, and the document's type. */
@Component({
  selector: 'app-footer',
  imports: [TranslatePipe, LucideAngularModule],
  template: `
    <div class="flex min-w-0 items-center gap-4">
      @if (editor.saving()) {
        <span class="flex items-center gap-1" data-testid="save-state">
          <lucide-icon class="animate-spin" [img]="icons.LoaderCircle" [size]="12" />{{ 'status.saving' | translate }}
        </span>
      } @else if (editor.isDirty()) {
        <span class="flex items-center gap-1" data-testid="save-state">
          <lucide-icon [img]="icons.Circle" [size]="10" class="fill-current text-[var(--ruvo-accent)]" />{{ 'status.unsaved' | translate }}
        </span>
      } @else if (isText()) {
        <span class="flex items-center gap-1" data-testid="save-state">
          <lucide-icon [img]="icons.Check" [size]="12" />{{ 'status.saved' | translate }}
        </span>
      }
      @if (links.notice(); as notice) {
        <span class="truncate text-[var(--ruvo-accent)]" role="status" data-testid="link-notice">{{ notice.key | translate: { name: notice.name } }}</span>
      }
      @if (coordinator.diskNotice(); as notice) {
        <span class="text-[var(--ruvo-accent)]" role="status" data-testid="disk-notice">{{ 'disk.notice.' + notice | translate }}</span>
      }
      @if (isText()) {
        <span data-testid="cursor">{{ 'status.cursor' | translate: { line: editor.cursorLine(), column: editor.cursorColumn() } }}</span>
        @if (counts.selection(); as selected) {
          <span data-testid="selection-counts">{{ 'status.selection' | translate: selected }}</span>
        }
        @if (counts.document(); as whole) {
          <span data-testid="counts" [title]="'status.readingTime' | translate: { minutes: counts.readingMinutes() }">{{
            'status.counts' | translate: whole
          }}</span>
        }
      }
    </div>
    <div class="flex items-center gap-2">
      @if (history.canShow()) {
        <button
          type="button"
          class="btn btn-ghost btn-xs h-5 min-h-0 gap-1 px-1 font-normal"
          data-testid="footer-local-history"
          [title]="'history.open' | translate"
          (click)="history.open()"
        >
          <lucide-icon [img]="icons.History" [size]="12" />{{ 'history.footer' | translate }}
        </button>
      }
      <span class="font-mono" data-testid="type-label">{{ workspace.activeTypeLabel() }}</span>
    </div>
  `,
  host: {
    class:
      'flex h-6 shrink-0 items-center justify-between gap-4 border-t border-[var(--ruvo-border)] bg-[var(--ruvo-surface)] px-3 text-xs text-[var(--ruvo-text-muted)]',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FooterComponent {
  protected readonly workspace = inject(WorkspaceStore);
  protected readonly editor = inject(EditorStore);
  protected readonly counts = inject(DocumentCounts);
  protected readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly links = inject(NoteLinks);
  protected readonly history = inject(LocalHistory);
  protected readonly icons = { Check, Circle, History, LoaderCircle };

  protected isText(): boolean {
    return this.workspace.hasDocument() && this.workspace.activeKind() === 'text';
  }
}
