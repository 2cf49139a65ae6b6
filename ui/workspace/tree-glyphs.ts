import { ChevronRight, FileText, Folder, FolderOpen, LucideIconData } from 'lucide-angular';

/**
 * The tree draws thousands of rows, so its three icons are CSS masks made once
 * from the icon package's shapes rather than one SVG component per row.
 */
function maskUrl(icon: LucideIconData): string {
  const body = icon
    .map(([tag, attributes]) => {
      const attrs = Object.entries(attributes)
        .filter(([name]) => name !== 'key')
        .map(([name, value]) => `${name}="${value}"`)
        .join(' ');
      return `<${tag} ${attrs}/>`;
    })
    .join('');
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" ' +
    `stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${body}</svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}

export const TREE_GLYPH_STYLE: Readonly<Record<string, string>> = {
  '--ruvo-glyph-chevron': maskUrl(ChevronRight),
  '--ruvo-glyph-folder': maskUrl(Folder),
  '--ruvo-glyph-folder-open': maskUrl(FolderOpen),
  '--ruvo-glyph-file': maskUrl(FileText),
};
