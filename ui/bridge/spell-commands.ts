import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';

/** A misspelled word: UTF-16 offsets into the checked text, and up to five suggestions. */
export interface SpellMisspelling {
  readonly start: number;
  readonly end: number;
  readonly word: string;
  readonly suggestions: readonly string[];
}

/** The native spell checker (Enchant with the system's dictionaries); desktop only. */
@Injectable({ providedIn: 'root' })
export class SpellCommands {
  private readonly bridge = inject(NativeBridge);

  /** `suggest: false` answers the ranges alone, which is far cheaper. */
  check(text: string, language: string, suggest: boolean): Promise<SpellMisspelling[]> {
    return this.bridge.invoke('spell_check', { text, language, suggest });
  }

  /** Installed dictionary tags, such as "en_US" and "es_ES". */
  languages(): Promise<string[]> {
    return this.bridge.invoke('spell_languages');
  }

  addWord(word: string, language: string): Promise<void> {
    return this.bridge.invoke('spell_add_word', { word, language });
  }
}
