/** The class every rule of the preview's stylesheet is scoped to. */
const PREVIEW_SCOPE = '.ruvo-preview';
/** Rules of the print copy itself stay behind: an exported page is not a print. */
const PRINT_SCOPE = '.ruvo-print-root';

function rulesOf(sheet: CSSStyleSheet): CSSRule[] {
  try {
    return Array.from(sheet.cssRules);
  } catch {
    // A stylesheet from another origin cannot be read; the preview's are all our own.
    return [];
  }
}

/**
 * The preview's rules as the page has them, with every `--ruvo-*` colour they use given its
 * value at `themed` (the rendered copy, in the theme the export is made in) and the zoom at 1, and a page body that matches the preview's
 * background: what an exported document needs to look like the preview, and nothing of the
 * application around it.
 */
export function previewStyles(doc: Document, themed: Element = doc.documentElement): string {
  const rules: string[] = [];
  for (const sheet of Array.from(doc.styleSheets)) {
    for (const rule of rulesOf(sheet)) {
      const text = rule.cssText;
      if (text.includes(PREVIEW_SCOPE) && !text.includes(PRINT_SCOPE)) rules.push(text);
    }
  }
  const view = doc.defaultView;
  const fontFamily = view ? view.getComputedStyle(doc.body).fontFamily : '';
  const page = `body { margin: 0; background: var(--ruvo-surface); color: var(--ruvo-text);${fontFamily ? ` font-family: ${fontFamily};` : ''} }`;
  const css = [page, ...rules].join('\n');
  const root = view ? view.getComputedStyle(themed) : null;
  const names = new Set(Array.from(css.matchAll(/var\((--[\w-]+)/g), (m) => m[1]));
  const values = Array.from(names, (name) => {
    const value = name === '--ruvo-zoom' ? '1' : (root?.getPropertyValue(name).trim() ?? '');
    return value !== '' ? `  ${name}: ${value};` : null;
  }).filter((line): line is string => line !== null);
  return `:root {\n${values.join('\n')}\n}\n${css}`;
}

/** A font face as the typesetter's stylesheet names it: family, style and weight. */
export function fontKey(family: string, style: string, weight: string): string {
  const numeric = weight === 'bold' ? '700' : weight === 'normal' ? '400' : weight;
  return `${family.replace(/["']/g, '').trim()}|${style}|${numeric}`;
}

/** The math fonts the typeset formulas inside `content` are drawn with. */
export function usedMathFonts(content: Element): Set<string> {
  const view = content.ownerDocument.defaultView;
  const used = new Set<string>();
  if (!view) return used;
  for (const element of Array.from(content.querySelectorAll('.katex, .katex *'))) {
    const style = view.getComputedStyle(element);
    const family = style.fontFamily.split(',')[0] ?? '';
    if (family.replace(/["']/g, '').startsWith('KaTeX_')) used.add(fontKey(family, style.fontStyle, style.fontWeight));
  }
  return used;
}

/** Reads a font file; null when it cannot be had. */
export type FontReader = (url: string) => Promise<ArrayBuffer | null>;

function base64(bytes: ArrayBuffer): string {
  const view = new Uint8Array(bytes);
  let binary = '';
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return btoa(binary);
}

function declaration(rule: string, property: string): string {
  return new RegExp(`${property}\\s*:\\s*([^;}]+)`).exec(rule)?.[1]?.trim() ?? '';
}

/**
 * The typesetter's stylesheet made standalone: the font faces the document uses carry their
 * WOFF2 file inline; every other face is left out (the formulas of an export never need them,
 * and all of them together weigh about 300 KB). Addresses resolve against `base`, the
 * stylesheet's own address.
 */
export async function inlineMathFonts(css: string, used: ReadonlySet<string>, base: string, read: FontReader): Promise<string> {
  const faces = Array.from(css.matchAll(/@font-face\s*\{[^}]*\}/g), (m) => m[0]);
  const rest = css.replace(/@font-face\s*\{[^}]*\}/g, '');
  const kept = await Promise.all(
    faces.map(async (face) => {
      const key = fontKey(declaration(face, 'font-family'), declaration(face, 'font-style') || 'normal', declaration(face, 'font-weight') || '400');
      if (!used.has(key)) return null;
      const url = /url\(\s*["']?([^"')]+\.woff2)["']?\s*\)/.exec(face)?.[1];
      if (!url) return null;
      const bytes = await read(new URL(url, base).href);
      if (!bytes) return null;
      const [family, style, weight] = key.split('|');
      return `@font-face{font-display:block;font-family:${family};font-style:${style};font-weight:${weight};src:url(data:font/woff2;base64,${base64(bytes)}) format("woff2")}`;
    }),
  );
  return [...kept.filter((face): face is string => face !== null), rest].join('\n');
}
