import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { baseName } from '../session/names';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { UNTITLED_NAME } from '../session/workspace-store';

/** Offers back, one at a time, the unsaved edits a crash left behind. */
@Component({
  selector: 'app-draft-recovery-bar',
  imports: [TranslatePipe],
  template: `
    @if (offer(); as draft) {
      <div
        class="flex shrink-0 items-center gap-2 border-b border-[var(--ruvo-border)] bg-[var(--color-info)] px-3 py-1 text-xs text-[var(--color-info-content)]"
        role="alert"
        data-testid="draft-offer"
      >
        <span class="min-w-0 flex-1 truncate" data-testid="draft-offer-text">
          {{ 'drafts.offer' | translate: { fileName: name(), count: coordinator.draftOffers().length } }}
        </span>
        <button type="button" class="btn btn-xs btn-primary" data-testid="draft-restore" (click)="coordinator.restoreDraft(draft)">{{ 'drafts.restore' | translate }}</button>
        <button type="button" class="btn btn-xs btn-ghost" data-testid="draft-discard" (click)="coordinator.discardDraft(draft)">{{ 'drafts.discard' | translate }}</button>
      </div>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DraftRecoveryBarComponent {
  protected readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly offer = computed(() => this.coordinator.draftOffers()[0] ?? null);
  protected readonly name = computed(() => {
    const path = this.offer()?.meta?.path ?? null;
    return path === null ? UNTITLED_NAME : baseName(path);
  });
}
