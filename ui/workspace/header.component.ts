import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import {
  Columns2,
  Eye,
  Languages,
  LucideAngularModule,
  Moon,
  PanelLeft,
  Pencil,
  Save,
  SaveAll,
  Settings,
  Sun,
  X,
} from 'lucide-angular';
import { EditorStore } from '../session/editor-store';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { WorkspaceStore } from '../session/workspace-store';
import { SettingsStore } from '../services/settings/settings-store';
import { ThemeService } from '../services/theme.service';
import { LANGUAGES, LanguageSetting } from '../services/settings/languages';
import { MenuKeysDirective } from '../services/keyboard/menu-keys.directive';

type ViewMode = 'editor' | 'split' | 'preview';

/** The toolbar: sidebar toggle, title with the close control, view modes, save, language, theme, settings. */
@Component({
  selector: 'app-header',
  imports: [TranslatePipe, LucideAngularModule, MenuKeysDirective],
  templateUrl: './header.component.html',
  styles: `
    .ruvo-close-control.ruvo-dirty > button { opacity: 0; }
    .ruvo-close-control.ruvo-dirty:hover > button { opacity: 1; }
    .ruvo-close-control.ruvo-dirty:hover > .ruvo-dirty-dot { visibility: hidden; }
  `,
  host: {
    role: 'toolbar',
    class:
      'flex h-10 shrink-0 items-center gap-2 border-b border-[var(--ruvo-border)] bg-[var(--ruvo-surface)] px-2',
    '(document:click)': 'languageMenuOpen.set(false)',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class HeaderComponent {
  protected readonly workspace = inject(WorkspaceStore);
  protected readonly editor = inject(EditorStore);
  protected readonly settings = inject(SettingsStore);
  protected readonly theme = inject(ThemeService);
  private readonly coordinator = inject(WorkspaceCoordinator);

  protected readonly icons = { Columns2, Eye, Languages, Moon, PanelLeft, Pencil, Save, SaveAll, Settings, Sun, X };
  protected readonly languages = LANGUAGES;
  protected readonly languageMenuOpen = signal(false);

  protected readonly title = computed(() => this.workspace.activeFileName() ?? this.workspace.folderName() ?? '');
  protected readonly viewModes: readonly { mode: ViewMode; key: string; icon: typeof Pencil }[] = [
    { mode: 'editor', key: 'toolbar.viewEditor', icon: Pencil },
    { mode: 'split', key: 'toolbar.viewSplit', icon: Columns2 },
    { mode: 'preview', key: 'toolbar.viewPreview', icon: Eye },
  ];

  protected closeDocument(): void {
    void this.coordinator.closeDocument();
  }
  protected save(): void {
    void this.coordinator.save();
  }
  protected saveAs(): void {
    void this.coordinator.saveAs();
  }
  protected toggleLanguageMenu(event: MouseEvent): void {
    event.stopPropagation();
    this.languageMenuOpen.update((open) => !open);
  }
  protected chooseLanguage(code: LanguageSetting): void {
    this.languageMenuOpen.set(false);
    void this.coordinator.changeLanguage(code);
  }
  /** The switch shows what is on screen; flipping it picks the other one for good, leaving "system". */
  protected toggleTheme(): void {
    this.settings.setTheme(this.theme.resolvedTheme() === 'light' ? 'dark' : 'light');
  }
}
