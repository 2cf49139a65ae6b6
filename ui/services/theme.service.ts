import { DOCUMENT, Injectable, computed, effect, inject } from '@angular/core';
import { SettingsStore } from './settings/settings-store';
import { ThemeSetting } from './settings/settings-record';

export type ThemeName = 'ruvo-light' | 'ruvo-dark';

export function themeNameOf(theme: string): ThemeName {
  return theme === 'dark' ? 'ruvo-dark' : 'ruvo-light';
}

/**
 * Puts the theme name on the root element; the palette, the UI kit, the code editor theme and the
 * preview's highlighter all follow from that one attribute.
 */
@Injectable({ providedIn: 'root' })
export class ThemeService {
  private readonly settings = inject(SettingsStore);
  private readonly document = inject(DOCUMENT);

  readonly resolvedTheme = computed<ThemeSetting>(() => (this.settings.theme() === 'dark' ? 'dark' : 'light'));
  readonly themeName = computed(() => themeNameOf(this.settings.theme()));

  constructor() {
    this.apply();
    effect(() => this.apply());
  }

  /** Writes the current theme now, without waiting for the next change-detection pass. */
  apply(): void {
    this.document.documentElement.setAttribute('data-theme', this.themeName());
  }
}
