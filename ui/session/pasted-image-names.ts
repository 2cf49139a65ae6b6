/** Names and links for a picture pasted or dropped into a document. */
import { IMAGE_EXTENSIONS } from './file-types';

/** The extension a picture of each type is saved with, when it comes without a name. */
const EXTENSION_BY_TYPE: Readonly<Record<string, string>> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
  'image/svg+xml': 'svg',
};

function imageExtension(name: string): string | null {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return null;
  const ext = name.slice(dot + 1).toLowerCase();
  return IMAGE_EXTENSIONS.includes(ext) ? ext : null;
}

/**
 * The name a picture is first offered under: its own file name when that is a usable picture name,
 * else "image" with the extension of its type (a screenshot on the clipboard has no name). Null
 * when it is no picture this application keeps.
 */
export function pastedImageName(fileName: string, type: string): string | null {
  const own = fileName.trim();
  if (own && !own.startsWith('.') && !/[/\\\0]/.test(own) && imageExtension(own)) return own;
  const ext = EXTENSION_BY_TYPE[type.toLowerCase()] ?? imageExtension(own);
  return ext ? `image.${ext}` : null;
}

/** The n-th name to try: the name itself, then "stem-1.ext", "stem-2.ext", ... */
export function numberedName(name: string, n: number): string {
  if (n === 0) return name;
  const dot = name.lastIndexOf('.');
  return `${name.slice(0, dot)}-${n}${name.slice(dot)}`;
}

/** Bytes of the characters a link target cannot hold as they are: they end it, or mean something else. */
const UNSAFE_IN_TARGET = /[\s%()<>[\]#?\\^`{}|"\u0000-\u001f\u007f]/gu;

function percentEncode(text: string): string {
  return Array.from(new TextEncoder().encode(text), (b) => `%${b.toString(16).toUpperCase().padStart(2, '0')}`).join('');
}

/** Markdown for a picture beside the document: "![stem](name)", the name escaped as a URL path. */
export function imageLink(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  const alt = stem.replace(/[\\[\]]/g, (c) => `\\${c}`);
  return `![${alt}](${fileName.replace(UNSAFE_IN_TARGET, percentEncode)})`;
}

/** Standard base64 of the bytes, as the native side takes them. */
export function toBase64(bytes: ArrayBuffer): string {
  const view = new Uint8Array(bytes);
  let binary = '';
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return btoa(binary);
}
