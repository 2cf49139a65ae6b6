/** A node of the folder tree as the native core lists it. */
export interface FileNode {
  readonly name: string;
  readonly path: string;
  readonly isDir: boolean;
  readonly children: readonly FileNode[];
}

export interface OpenedFolder {
  readonly root: string;
  readonly tree: FileNode[];
}

export interface OpenedFile {
  readonly path: string;
  readonly content: string;
}

/** A document's state on disk: what tells another program's change from Ruvo's own save. */
export interface Fingerprint {
  readonly mtimeMs: number;
  readonly size: number;
  readonly hash: string;
}

export type WatchEventKind = 'create' | 'modify' | 'remove' | 'access' | 'other';

/** One change a folder watch reports, as the notifier saw it. */
export interface WatchEvent {
  readonly kind: WatchEventKind;
  readonly paths: readonly string[];
}

/** What the drafts store remembers of a draft besides its text. */
export interface DraftMeta {
  /** The document's path, or null for an untitled document. */
  readonly path: string | null;
}

export interface DraftInfo {
  readonly key: string;
  readonly meta: DraftMeta | null;
  readonly savedAtMs: number;
  readonly size: number;
}

export interface Draft extends DraftInfo {
  readonly content: string;
}

export interface CorruptDraft {
  readonly key: string;
  readonly movedTo: string;
  readonly reason: string;
}

export interface DraftListing {
  readonly drafts: readonly DraftInfo[];
  readonly corrupt: readonly CorruptDraft[];
}

/** What made a version of the local history: the write that replaced it, or another program. */
export type VersionReason = 'save' | 'saveAs' | 'autosave' | 'overwrite' | 'draft' | 'external';

/** One kept version of a document. */
export interface VersionInfo {
  readonly id: number;
  /** When it was replaced, milliseconds since the epoch. */
  readonly timeMs: number;
  readonly size: number;
  readonly hash: string;
  readonly reason: VersionReason;
}

export interface Version extends VersionInfo {
  readonly content: string;
}

/** A version (id 0: the document's whole index) that could not be read, skipped by the listing. */
export interface CorruptVersion {
  readonly id: number;
  readonly reason: string;
}

export interface VersionListing {
  /** Newest first. */
  readonly versions: readonly VersionInfo[];
  readonly corrupt: readonly CorruptVersion[];
}

/** The local history's settings as the native side applies them. */
export interface HistoryConfiguration {
  readonly enabled: boolean;
  readonly maxAgeDays: number;
  readonly maxPerFile: number;
  readonly maxTotalMb: number;
}
