import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { currentPlatform, isApplePlatform, shortcutKeys, StartAction } from './shortcut-labels';

/** Shown in the page area while a folder is open and no document is. */
@Component({
  selector: 'app-empty-page',
  imports: [TranslatePipe],
  template: `
    <img src="logo/logo-icon.svg" alt="" class="h-16 w-16 opacity-25 grayscale" />
    <div class="flex w-[15rem] flex-col gap-1">
      @for (item of actions; track item.action) {
        <button
          type="button"
          class="btn btn-ghost btn-sm justify-between font-normal"
          [attr.data-testid]="'empty-' + item.action"
          (click)="run(item.action)"
        >
          <span>{{ item.key | translate }}</span>
          <span class="flex gap-1">
            @for (key of item.keys; track $index) {
              <kbd class="kbd kbd-sm">{{ key }}</kbd>
            }
          </span>
        </button>
      }
    </div>
  `,
  host: { class: 'flex h-full min-h-0 flex-col items-center justify-center gap-6 bg-[var(--ruvo-surface)]' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class EmptyPageComponent {
  private readonly coordinator = inject(WorkspaceCoordinator);
  private readonly apple = isApplePlatform(currentPlatform());
  protected readonly actions: readonly { action: StartAction; key: string; keys: readonly string[] }[] = [
    { action: 'newFile', key: 'welcome.newFile', keys: shortcutKeys('newFile', this.apple) },
    { action: 'openFile', key: 'welcome.openFile', keys: shortcutKeys('openFile', this.apple) },
    { action: 'openFolder', key: 'welcome.openFolder', keys: shortcutKeys('openFolder', this.apple) },
  ];

  protected run(action: StartAction): void {
    if (action === 'newFile') void this.coordinator.newDocument();
    else if (action === 'openFile') void this.coordinator.openFile();
    else void this.coordinator.openFolder();
  }
}
