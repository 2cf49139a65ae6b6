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

type GrammarModule = { default: unknown };

/**
 * The grammars the alias table can name, each its own chunk. Keeping this
 * table to the aliased ids keeps the hundreds of other grammars out of the
 * application's files.
 */
const GRAMMARS: Readonly<Record<string, () => Promise<GrammarModule>>> = {
  typescript: () => import('shiki/langs/typescript.mjs'),
  tsx: () => import('shiki/langs/tsx.mjs'),
  javascript: () => import('shiki/langs/javascript.mjs'),
  jsx: () => import('shiki/langs/jsx.mjs'),
  python: () => import('shiki/langs/python.mjs'),
  rust: () => import('shiki/langs/rust.mjs'),
  json: () => import('shiki/langs/json.mjs'),
  shellscript: () => import('shiki/langs/shellscript.mjs'),
  markdown: () => import('shiki/langs/markdown.mjs'),
  html: () => import('shiki/langs/html.mjs'),
  css: () => import('shiki/langs/css.mjs'),
};

/**
 * Shiki with the JavaScript regex engine in forgiving mode: patterns it cannot
 * compile are skipped instead of failing the whole grammar. The engine targets
 * ES2018 patterns: with its default it writes patterns with the `v` flag where
 * the runtime has one, and JavaScriptCore (WebKit) reads some of those
 * differently from V8, so a TypeScript line came out as one token there. The core, the
 * engine and the two themes are fetched together on first need; each grammar
 * when a block first asks for it.
 */
/** How long one line may take to tokenize before Shiki gives the rest of it as one token. */
const TOKENIZE_TIME_LIMIT_MS = 10000;

export async function loadShikiHighlighter(): Promise<CodeHighlighter> {
  const [core, engine, light, dark] = await Promise.all([
    import('shiki/core'),
    import('shiki/engine/javascript'),
    import('shiki/themes/github-light.mjs'),
    import('shiki/themes/github-dark.mjs'),
  ]);
  const shiki = await core.createHighlighterCore({
    themes: [light.default, dark.default],
    langs: [],
    engine: engine.createJavaScriptRegexEngine({ forgiving: true, target: 'ES2018' }),
  });
  const loaded = new Set<string>();
  return {
    async loadLanguage(id: string): Promise<void> {
      if (loaded.has(id)) return;
      const grammar = Object.hasOwn(GRAMMARS, id) ? GRAMMARS[id] : undefined;
      if (!grammar) throw new Error(`unsupported language: ${id}`);
      await shiki.loadLanguage((await grammar()).default as never);
      loaded.add(id);
    },
    highlight(code: string, id: string, theme: HighlightTheme): string {
      return shiki.codeToHtml(code, {
        lang: id,
        theme: theme === 'dark' ? 'github-dark' : 'github-light',
        // The first line of a grammar also compiles its patterns; on a busy machine that took more
        // than Shiki's default half second, and the rest of the line came out as one token. This
        // runs in the document worker, so a longer bound costs the page nothing.
        tokenizeTimeLimit: TOKENIZE_TIME_LIMIT_MS,
      });
    },
  };
}
