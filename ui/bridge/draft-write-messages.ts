import { DraftInfo, DraftMeta } from './wire-records';

/** The command endpoint of `drafts:write`, as the window shell's bridge script addresses commands. */
export const DRAFT_WRITE_URL = `ruvo://localhost/__ipc/${encodeURIComponent('drafts:write')}`;

export interface DraftWriteRequest {
  readonly id: number;
  readonly key: string;
  readonly content: string;
  readonly meta: DraftMeta;
}

export type DraftWriteReply =
  | { readonly id: number; readonly ok: DraftInfo }
  | { readonly id: number; readonly error: string };
