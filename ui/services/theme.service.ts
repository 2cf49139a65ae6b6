import { DOCUMENT, Injectable, computed, effect, inject } from '@angular/core';
import { SystemColorScheme } from '../bridge/system-color-scheme';
import { SettingsStore } from './settings/settings-store';
import { ResolvedTheme } from './settings/settings-record';

export type ThemeName = 'ruvo-light' | 'ruvo-dark';

export function themeNameOf(theme: ResolvedTheme): ThemeName {
  return theme === 'dark' ? 'ruvo-dark' : 'ruvo-light';
}

/**
 * Puts the theme name on the root element; the palette, the UI kit, the code editor theme and the
 * preview's highlighter all follow from that one attribute. The setting "system" takes the
 * desktop's light or dark preference, and switches with it.
 */
@Injectable({ providedIn: 'root' })
export class ThemeService {
  private readonly settings = inject(SettingsStore);
  private readonly system = inject(SystemColorScheme);
  private readonly document = inject(DOCUMENT);

  readonly resolvedTheme = computed<ResolvedTheme>(() => {
    const theme = this.settings.theme();
    if (theme === 'system') return this.system.dark() ? 'dark' : 'light';
    return theme;
  });
  readonly themeName = computed(() => themeNameOf(this.resolvedTheme()));

  constructor() {
    this.apply();
    effect(() => this.apply());
    // The desktop's preference is read only once something asks to follow it.
    effect(() => {
      if (this.settings.theme() === 'system') void this.system.start();
    });
  }

  /**
   * Settles once the theme can be drawn: at once for "light" and "dark", after the desktop's
   * preference has been read for "system" (so the first frame is not the wrong one).
   */
  async ready(): Promise<void> {
    if (this.settings.theme() === 'system') await this.system.start();
  }

  /** Writes the current theme now, without waiting for the next change-detection pass. */
  apply(): void {
    this.document.documentElement.setAttribute('data-theme', this.themeName());
  }
}
