import { Injectable, computed, effect, inject } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { firstValueFrom } from 'rxjs';
import { CodeEditorLoader } from './code-editor/code-editor-loader';
import { LanguageCode, editorLocaleOf, resolveLanguage } from './settings/languages';
import { SettingsStore } from './settings/settings-store';

/** The system's language tag as the web view reports it. */
export function systemLanguageTag(): string | null {
  return typeof navigator === 'undefined' ? null : navigator.language || null;
}

/**
 * Resolves the interface language from the setting and the system, and keeps the text tables and
 * the code editor's messages on it.
 */
@Injectable({ providedIn: 'root' })
export class LanguageService {
  private readonly settings = inject(SettingsStore);
  private readonly translate = inject(TranslateService);
  private readonly editorLoader = inject(CodeEditorLoader);
  private applied: LanguageCode | null = null;
  private activation: Promise<void> = Promise.resolve();

  readonly activeLanguage = computed(() => resolveLanguage(this.settings.language(), systemLanguageTag()));

  constructor() {
    // Start-up activates explicitly once the settings are in; this follows later changes.
    effect(() => void this.activate(this.activeLanguage()));
  }

  /**
   * Makes the active language current (once per language) and resolves when its table is in.
   * A table that failed to load still becomes current: lookups then fall back to English.
   */
  activate(language: LanguageCode = this.activeLanguage()): Promise<void> {
    if (this.applied !== language) {
      this.applied = language;
      this.editorLoader.setUiLocale(editorLocaleOf(language));
      this.activation = firstValueFrom(this.translate.use(language)).then(
        () => undefined,
        () => undefined,
      );
    }
    return this.activation;
  }
}
