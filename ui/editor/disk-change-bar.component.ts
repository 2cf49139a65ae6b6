import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';

/** Over a document with unsaved edits whose file changed on disk: the user picks which version stays. */
@Component({
  selector: 'app-disk-change-bar',
  imports: [TranslatePipe],
  template: `
    <span class="min-w-0 flex-1 truncate" data-testid="disk-change-text">{{ 'disk.changedOnDisk' | translate }}</span>
    <button type="button" class="btn btn-xs btn-primary" data-testid="disk-reload" (click)="coordinator.reloadFromDisk()">{{ 'disk.reload' | translate }}</button>
    <button type="button" class="btn btn-xs btn-ghost" data-testid="disk-keep" (click)="coordinator.keepMyVersion()">{{ 'disk.keepMine' | translate }}</button>
  `,
  host: {
    role: 'alert',
    'data-testid': 'disk-change-bar',
    class:
      'flex shrink-0 items-center gap-2 border-b border-[var(--ruvo-border)] bg-[var(--color-warning)] px-3 py-1 text-xs text-[var(--color-warning-content)]',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DiskChangeBarComponent {
  protected readonly coordinator = inject(WorkspaceCoordinator);
}
