import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, RefreshCw, Settings, X } from 'lucide-angular';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { LANGUAGES, LanguageSetting } from '../settings/languages';
import { LocalHistorySettings, ThemeSetting } from '../settings/settings-record';

type HistoryLimitKey = Exclude<keyof LocalHistorySettings, 'enabled'>;
import { SettingsStore } from '../settings/settings-store';
import { SpellChecking } from '../spell/spell-checking.service';
import { ModalFrameComponent } from './modal-frame.component';

export type SettingsCategory = 'general' | 'updates';

const THEME_CHOICES: readonly { readonly value: ThemeSetting; readonly label: string }[] = [
  { value: 'light', label: 'settings.themeLight' },
  { value: 'dark', label: 'settings.themeDark' },
  { value: 'system', label: 'settings.themeSystem' },
];

/** Preferences in two sections; Escape, the close button and the backdrop close it. */
@Component({
  selector: 'app-settings-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  templateUrl: './settings-dialog.component.html',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SettingsDialogComponent {
  protected readonly settings = inject(SettingsStore);
  protected readonly desktop = inject(NativeBridge).isDesktop;
  private readonly coordinator = inject(WorkspaceCoordinator);
  private readonly spelling = inject(SpellChecking);
  protected readonly historyLimits: readonly { key: HistoryLimitKey; label: string }[] = [
    { key: 'maxAgeDays', label: 'settings.historyMaxAgeDays' },
    { key: 'maxPerFile', label: 'settings.historyMaxPerFile' },
    { key: 'maxTotalMb', label: 'settings.historyMaxTotalMb' },
  ];
  /** The installed dictionaries, and a stored choice that is not installed (any more) so it still shows. */
  protected readonly spellLanguages = computed(() => {
    const tags = this.spelling.installed();
    const chosen = this.settings.spellLanguage();
    return chosen === 'auto' || chosen === 'off' || tags.includes(chosen) ? tags : [chosen, ...tags];
  });

  /** A value that is no whole number of 0 or more keeps the limit as it was. */
  protected setHistoryLimit(key: HistoryLimitKey, value: number): void {
    if (Number.isInteger(value) && value >= 0) this.settings.setLocalHistory({ [key]: value });
  }

  constructor() {
    void this.spelling.loadLanguages();
  }

  protected readonly icons = { RefreshCw, Settings, X };
  protected readonly languages = LANGUAGES;
  protected readonly themes = THEME_CHOICES;
  /** Survives closing, so the dialog reopens on the section last chosen. */
  protected readonly category = signal<SettingsCategory>('general');


  /**
   * A change goes through the session (which may ask about unsaved changes) and reloads the page.
   * When it does not happen, the select shows the active language again: its options are bound to
   * a value that never changed, so nothing else would put it back.
   */
  protected async chooseLanguage(select: HTMLSelectElement): Promise<void> {
    await this.coordinator.changeLanguage(select.value as LanguageSetting);
    select.value = this.settings.language();
  }

  /** The sections are tabs: Up and Down (Home, End) choose the other one and move the focus to it. */
  protected onTabKey(event: KeyboardEvent): void {
    const order: readonly SettingsCategory[] = ['general', 'updates'];
    const at = order.indexOf(this.category());
    const next =
      event.key === 'ArrowDown' ? order[(at + 1) % order.length]
      : event.key === 'ArrowUp' ? order[(at + order.length - 1) % order.length]
      : event.key === 'Home' ? order[0]
      : event.key === 'End' ? order[order.length - 1]
      : null;
    if (next === null) return;
    event.preventDefault();
    this.category.set(next);
    (event.currentTarget as HTMLElement).querySelector<HTMLElement>(`#settings-tab-${next}`)?.focus();
  }

  protected chooseTheme(value: ThemeSetting): void {
    this.settings.setTheme(value);
  }

  /** The switch shows the state read back from the system, which a failed change leaves as it was. */
  protected async setAutostart(toggle: HTMLInputElement): Promise<void> {
    await this.settings.setAutostart(toggle.checked);
    toggle.checked = this.settings.autostartEnabled();
  }
}
