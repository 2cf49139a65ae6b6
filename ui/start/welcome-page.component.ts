import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { FilePlus, FileText, Folder, FolderOpen, LucideAngularModule, Settings } from 'lucide-angular';
import { HomeFolder } from '../bridge/home-folder';
import { NativeBridge } from '../bridge/native-bridge';
import { baseName } from '../session/names';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { SettingsStore } from '../services/settings/settings-store';
import { currentPlatform, isApplePlatform, recentEntryFolder, shortcutLabel, StartAction } from './shortcut-labels';

/** What a development checkout runs to start the desktop application. */
export const DESKTOP_COMMAND = 'scripts/run';

/** Shown when nothing is open: start actions and the recent files and folders. */
@Component({
  selector: 'app-welcome',
  imports: [TranslatePipe, LucideAngularModule],
  templateUrl: './welcome-page.component.html',
  host: { class: 'relative flex h-full min-h-0 flex-col items-center overflow-y-auto bg-[var(--ruvo-canvas)] px-6 py-12' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class WelcomePageComponent {
  protected readonly settings = inject(SettingsStore);
  protected readonly desktop = inject(NativeBridge).isDesktop;
  private readonly coordinator = inject(WorkspaceCoordinator);

  protected readonly icons = { FilePlus, FileText, Folder, FolderOpen, Settings };
  protected readonly desktopCommand = DESKTOP_COMMAND;
  private readonly apple = isApplePlatform(currentPlatform());
  protected readonly actions: readonly { action: StartAction; key: string; icon: typeof FilePlus; shortcut: string; desktopOnly: boolean }[] = [
    { action: 'newFile', key: 'welcome.newFile', icon: FilePlus, shortcut: shortcutLabel('newFile', this.apple), desktopOnly: false },
    { action: 'openFile', key: 'welcome.openFile', icon: FileText, shortcut: shortcutLabel('openFile', this.apple), desktopOnly: true },
    { action: 'openFolder', key: 'welcome.openFolder', icon: FolderOpen, shortcut: shortcutLabel('openFolder', this.apple), desktopOnly: true },
  ];

  protected readonly baseName = baseName;
  private readonly home = inject(HomeFolder);
  protected readonly folderOf = (path: string) => recentEntryFolder(path, this.home.path());

  protected run(action: StartAction): void {
    if (action === 'newFile') void this.coordinator.newDocument();
    else if (action === 'openFile') void this.coordinator.openFile();
    else void this.coordinator.openFolder();
  }

  protected openRecentFile(path: string): void {
    void this.coordinator.openRecentFile(path);
  }

  protected openRecentFolder(path: string): void {
    void this.coordinator.openRecentFolder(path);
  }
}
