import type { TextCounts } from './text-counts';

/** What the page asks the counting worker: the document's counts and the selection's, if any. */
export interface CountRequest {
  readonly id: number;
  readonly locale: string;
  readonly text: string;
  readonly selection: string | null;
}

export interface CountReply {
  readonly id: number;
  readonly document: TextCounts;
  readonly selection: TextCounts | null;
}
