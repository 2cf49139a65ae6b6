import { DOCUMENT, Injectable, computed, effect, inject } from '@angular/core';
import { SettingsStore } from './settings/settings-store';

/** The code editor's font size at zoom 1, in pixels. */
export const BASE_EDITOR_FONT_SIZE = 13;

/**
 * The text zoom shared by the editor and the preview: the preview scales through the root's
 * `--ruvo-zoom`, the editor through its font size.
 */
@Injectable({ providedIn: 'root' })
export class ZoomService {
  private readonly settings = inject(SettingsStore);
  private readonly document = inject(DOCUMENT);

  readonly editorFontSize = computed(() => Math.round(BASE_EDITOR_FONT_SIZE * this.settings.zoom()));

  constructor() {
    effect(() => this.document.documentElement.style.setProperty('--ruvo-zoom', String(this.settings.zoom())));
  }
}
