/** File-type groups, picker filters and the classification of a path into a document kind. */
import type { FileFilter } from '../bridge/file-dialogs';

export const MARKDOWN_EXTENSIONS: readonly string[] = ['md', 'markdown', 'txt'];
export const DATA_EXTENSIONS: readonly string[] = ['json', 'toml', 'yaml', 'yml'];
export const TEXT_EXTENSIONS: readonly string[] = [...MARKDOWN_EXTENSIONS, ...DATA_EXTENSIONS];
export const IMAGE_EXTENSIONS: readonly string[] = ['png', 'jpg', 'jpeg', 'svg', 'gif', 'webp'];
export const BINARY_EXTENSIONS: readonly string[] = [...IMAGE_EXTENSIONS, 'pdf'];

export const OPEN_FILE_FILTERS: readonly FileFilter[] = [
  { name: 'All Supported', extensions: [...TEXT_EXTENSIONS, ...BINARY_EXTENSIONS] },
  { name: 'Markdown / Text', extensions: MARKDOWN_EXTENSIONS },
  { name: 'JSON / TOML / YAML', extensions: DATA_EXTENSIONS },
  { name: 'Image', extensions: IMAGE_EXTENSIONS },
  { name: 'PDF', extensions: ['pdf'] },
];

export const SAVE_FILE_FILTERS: readonly FileFilter[] = [
  { name: 'Markdown / Text', extensions: TEXT_EXTENSIONS },
];

export type DocumentKind = 'text' | 'image' | 'pdf';

/** Last non-empty component of a path, with backslashes read as separators. */
export function lastComponent(path: string): string {
  const parts = path.replace(/\\/g, '/').split('/').filter((p) => p.length > 0);
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

/** Lower-case extension without the dot; empty for "README" and for dot-files such as ".env". */
export function fileExtension(path: string): string {
  const name = lastComponent(path);
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase();
}

interface KindRow {
  readonly kind: DocumentKind;
  readonly language?: string;
  readonly label: string;
  readonly mime?: string;
}

const KINDS: Readonly<Record<string, KindRow>> = {
  md: { kind: 'text', language: 'markdown', label: 'Markdown' },
  markdown: { kind: 'text', language: 'markdown', label: 'Markdown' },
  txt: { kind: 'text', language: 'markdown', label: 'Plain Text' },
  json: { kind: 'text', language: 'json', label: 'JSON' },
  toml: { kind: 'text', language: 'ini', label: 'TOML' },
  yaml: { kind: 'text', language: 'yaml', label: 'YAML' },
  yml: { kind: 'text', language: 'yaml', label: 'YAML' },
  png: { kind: 'image', label: 'Image', mime: 'image/png' },
  jpg: { kind: 'image', label: 'Image', mime: 'image/jpeg' },
  jpeg: { kind: 'image', label: 'Image', mime: 'image/jpeg' },
  svg: { kind: 'image', label: 'Image', mime: 'image/svg+xml' },
  gif: { kind: 'image', label: 'Image', mime: 'image/gif' },
  webp: { kind: 'image', label: 'Image', mime: 'image/webp' },
  pdf: { kind: 'pdf', label: 'PDF', mime: 'application/pdf' },
};

function row(path: string | null): KindRow | undefined {
  return path === null ? undefined : KINDS[fileExtension(path)];
}

/** How a document is shown and read: "image" and "pdf" as bytes, everything else as text. */
export function documentKind(path: string | null): DocumentKind {
  return row(path)?.kind ?? 'text';
}

export function editorLanguage(path: string | null): string {
  return row(path)?.language ?? 'markdown';
}

export function typeLabel(path: string | null): string {
  return row(path)?.label ?? 'Markdown';
}

export function mimeType(path: string): string {
  return row(path)?.mime ?? 'application/octet-stream';
}

/** Split and preview views are offered for untitled documents and the Markdown group only. */
export function isPreviewable(path: string | null): boolean {
  return path === null || MARKDOWN_EXTENSIONS.includes(fileExtension(path));
}
