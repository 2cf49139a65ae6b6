/** What the page asks the spell worker: the prose blocks of a document at one version. */
export interface SpellRequest {
  /** The editor asking: each keeps its own record of the texts it was sent. */
  readonly session: number;
  readonly version: number;
  readonly source: string;
  readonly kind: 'markdown' | 'plaintext';
}

/**
 * A block of the document: where it starts, and the id of its prose text. The text itself comes
 * only the first time the worker sends that id; the page has it, or its results, from then on.
 */
export interface SpellBlockRef {
  readonly line: number;
  readonly id: number;
  readonly text?: string;
}

export type SpellReply =
  | { readonly session: number; readonly version: number; readonly blocks: readonly SpellBlockRef[] }
  | { readonly session: number; readonly version: number; readonly error: string };

/** Forget what a session was sent: all of it (`reset`), or the session itself (`end`). */
export interface SpellControl {
  readonly session: number;
  readonly control: 'reset' | 'end';
}
