/** Info words of a fence mapped to the highlighter's grammar ids. */
export const LANGUAGE_ALIASES: Readonly<Record<string, string>> = {
  ts: 'typescript',
  typescript: 'typescript',
  tsx: 'tsx',
  js: 'javascript',
  javascript: 'javascript',
  jsx: 'jsx',
  py: 'python',
  python: 'python',
  rs: 'rust',
  rust: 'rust',
  json: 'json',
  sh: 'shellscript',
  bash: 'shellscript',
  zsh: 'shellscript',
  shell: 'shellscript',
  shellscript: 'shellscript',
  md: 'markdown',
  markdown: 'markdown',
  html: 'html',
  css: 'css',
};

export function grammarFor(infoWord: string): string | null {
  return Object.hasOwn(LANGUAGE_ALIASES, infoWord) ? LANGUAGE_ALIASES[infoWord] : null;
}

export type HighlightTheme = 'light' | 'dark';

/** What the renderer needs from a syntax highlighter. */
export interface CodeHighlighter {
  loadLanguage(id: string): Promise<void>;
  highlight(code: string, id: string, theme: HighlightTheme): string;
}

/**
 * Shiki with the JavaScript regex engine in forgiving mode: patterns it cannot
 * compile are skipped instead of failing the whole grammar. Themes and
 * grammars are separate chunks, fetched only when a document needs them.
 */
export async function loadShikiHighlighter(): Promise<CodeHighlighter> {
  const [core, engine, themes] = await Promise.all([
    import('shiki/core'),
    import('shiki/engine/javascript'),
    import('shiki/themes'),
  ]);
  const shiki = await core.createHighlighterCore({
    themes: [themes.bundledThemes['github-light'], themes.bundledThemes['github-dark']],
    langs: [],
    engine: engine.createJavaScriptRegexEngine({ forgiving: true }),
  });
  const loaded = new Set<string>();
  return {
    async loadLanguage(id: string): Promise<void> {
      if (loaded.has(id)) return;
      const { bundledLanguages } = await import('shiki/langs');
      const grammar = (bundledLanguages as Record<string, unknown>)[id];
      if (!grammar) throw new Error(`unsupported language: ${id}`);
      await shiki.loadLanguage(grammar as never);
      loaded.add(id);
    },
    highlight(code: string, id: string, theme: HighlightTheme): string {
      return shiki.codeToHtml(code, {
        lang: id,
        theme: theme === 'dark' ? 'github-dark' : 'github-light',
      });
    },
  };
}
