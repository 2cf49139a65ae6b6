import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { RouterOutlet } from '@angular/router';
import { TranslatePipe } from '@ngx-translate/core';
import { File, Folder, LucideAngularModule } from 'lucide-angular';
import { WorkspaceStore } from '../session/workspace-store';
import { SettingsStore } from '../services/settings/settings-store';
import { FooterComponent } from './footer.component';
import { GoToFile } from '../session/go-to-file';
import { GoToFileComponent } from './go-to-file.component';
import { HeaderComponent } from './header.component';
import { ResizeHandleComponent } from './resize-handle.component';
import { SidebarComponent } from './sidebar.component';
import { TerminalPanelComponent } from '../terminal/terminal-panel.component';
import { TerminalStore } from '../terminal/terminal-store';

/** The frame around an open folder or document: header, breadcrumbs, sidebar, page area, footer. */
@Component({
  selector: 'app-workspace-page',
  imports: [RouterOutlet, TranslatePipe, LucideAngularModule, HeaderComponent, FooterComponent, SidebarComponent, ResizeHandleComponent, TerminalPanelComponent, GoToFileComponent],
  templateUrl: './workspace-page.component.html',
  host: {
    class: 'flex h-full min-h-0 flex-col',
    '[class.select-none]': 'dragging()',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class WorkspacePageComponent {
  protected readonly workspace = inject(WorkspaceStore);
  protected readonly settings = inject(SettingsStore);
  protected readonly terminal = inject(TerminalStore);
  protected readonly goTo = inject(GoToFile);
  protected readonly icons = { File, Folder };
  protected readonly dragging = signal(false);
  protected readonly sidebarShown = computed(() => this.workspace.isFolderOpen() && this.settings.sidebarVisible());
}
