import { ChangeDetectionStrategy, Component, computed, DestroyRef, ElementRef, inject, signal } from '@angular/core';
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
import { focusRegion, nextRegion, presentRegions, regionStep } from './regions';

/**
 * The frame around an open folder or document: header, breadcrumbs, sidebar, page area, footer.
 * F6 and Shift+F6 (and Ctrl+Tab, Ctrl+Shift+Tab, which also leave the code editor) move the focus
 * round the regions: sidebar, editor, preview, terminal, footer. An open dialog keeps the focus to
 * itself.
 */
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

  constructor() {
    const host: HTMLElement = inject(ElementRef).nativeElement;
    // Before the code editor sees the keys: it would take Ctrl+Tab as text otherwise.
    const onKeyDown = (event: KeyboardEvent) => {
      const step = regionStep(event);
      if (step === null || event.defaultPrevented || document.querySelector('.ruvo-modal-layer') !== null) return;
      const regions = presentRegions(host);
      const current = regions.find(({ element }) => element.contains(document.activeElement))?.region ?? null;
      const next = nextRegion(
        regions.map(({ region }) => region),
        current,
        step,
      );
      if (next === null) return;
      event.preventDefault();
      event.stopPropagation();
      focusRegion(regions.find(({ region }) => region === next)!.element);
    };
    document.addEventListener('keydown', onKeyDown, true);
    inject(DestroyRef).onDestroy(() => document.removeEventListener('keydown', onKeyDown, true));
  }
}
