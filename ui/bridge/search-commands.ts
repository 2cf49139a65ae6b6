import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';

export interface SearchQuery {
  readonly query: string;
  readonly regex: boolean;
  readonly caseSensitive: boolean;
  readonly wholeWord: boolean;
}

/** One match: `line` counts from 1; `column` and `length` are UTF-16 code units in the whole line. */
export interface SearchMatch {
  readonly line: number;
  readonly column: number;
  readonly length: number;
  /** The line, cut to at most 200 code units around the match. */
  readonly text: string;
  /** Where `text` begins in the line. */
  readonly textStart: number;
}

export interface SearchFileMessage {
  readonly path: string;
  readonly matches: readonly SearchMatch[];
}

export interface SearchDoneMessage {
  readonly done: true;
  readonly files: number;
  readonly matches: number;
  readonly searched: number;
  readonly skipped: { readonly tooLarge: number; readonly notText: number };
  readonly truncated: boolean;
  readonly cancelled: boolean;
  readonly elapsedMs: number;
}

export type SearchMessage = SearchFileMessage | SearchDoneMessage;

/** Find in folder: the native side searches the open folder on its own threads and streams what it finds. */
@Injectable({ providedIn: 'root' })
export class SearchCommands {
  private readonly bridge = inject(NativeBridge);

  /** Resolves with the search's id; one message per file with matches, then the final one. */
  start(query: SearchQuery, onMessage: (message: SearchMessage) => void): Promise<number> {
    return this.bridge.invoke('search_folder', { ...query, onEvent: this.bridge.channel(onMessage) });
  }

  cancel(id: number): Promise<void> {
    return this.bridge.invoke('search_cancel', { id });
  }
}
