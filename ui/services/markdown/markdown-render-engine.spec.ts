import { describe, expect, it, vi } from 'vitest';
import { CodeHighlighter, loadShikiHighlighter } from './code-highlighter';
import { createMarkdownParser } from './markdown-parser';
import { MarkdownRenderEngine } from './markdown-render-engine';
import { XSS_CORPUS } from './testing/xss-corpus';

const PNG_DATA =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function engine(loadHighlighter: () => Promise<CodeHighlighter> = loadShikiHighlighter, warn = vi.fn()) {
  return new MarkdownRenderEngine({
    copyLabel: () => 'Copy <&>',
    blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
    loadHighlighter,
    warn,
  });
}

function dom(html: string): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = html;
  return root;
}

// One shared engine with the real highlighter: grammars load once.
const shared = engine();

describe('task lists', () => {
  const cases: { name: string; source: string; box: 'unchecked' | 'checked' | 'none'; text?: string }[] = [
    { name: 'bullet, blank', source: '- [ ] buy milk', box: 'unchecked', text: 'buy milk' },
    { name: 'ordered, capital X', source: '1. [X] done', box: 'checked', text: 'done' },
    { name: 'lower-case x in loose list', source: '- [x] a\n\n- [ ] b', box: 'checked', text: 'a' },
    { name: 'only the bracket pair', source: '- [x]', box: 'none' },
    { name: 'no blank after the bracket', source: '- [x]done', box: 'none' },
    { name: 'brackets later in the text', source: '- see [ ] later', box: 'none' },
    { name: 'paragraph outside a list', source: '[ ] not a task', box: 'none' },
    { name: 'other character inside', source: '- [-] maybe', box: 'none' },
  ];
  it.each(cases)('$name', async ({ source, box, text }) => {
    const root = dom((await shared.render(source, 'light')).html);
    const input = root.querySelector('input');
    if (box === 'none') {
      expect(input).toBeNull();
      expect(root.querySelector('.ruvo-task-item')).toBeNull();
      return;
    }
    expect(input?.getAttribute('type')).toBe('checkbox');
    expect(input?.hasAttribute('disabled')).toBe(true);
    expect(input?.hasAttribute('checked')).toBe(box === 'checked');
    const item = root.querySelector('li')!;
    expect(item.classList.contains('ruvo-task-item')).toBe(true);
    const paragraph = item.querySelector('p') ?? item;
    expect(paragraph.firstChild).toBe(input);
    expect(paragraph.textContent).toBe(text);
  });

  it('emits the checkbox markup before sanitising', async () => {
    const md = createMarkdownParser(() => 'Copy <&>');
    const env = { codes: [], highlighted: new Map() };
    expect(md.render('- [ ] a\n- [x] b', env)).toContain(
      '<li class="ruvo-task-item"><input type="checkbox" disabled aria-label="a" />a</li>\n<li class="ruvo-task-item"><input type="checkbox" disabled checked aria-label="b" />b</li>',
    );
  });

  it("names each task's checkbox by the item's text as shown, emphasis left out and quotes escaped", async () => {
    const root = dom((await shared.render('- [x] Buy *"fresh"* `milk` & <b>eggs</b>\n- [ ] ', 'light')).html);
    const boxes = [...root.querySelectorAll('input[type="checkbox"]')].map((box) => [box.getAttribute('aria-label'), (box as HTMLInputElement).checked]);
    // Raw HTML shows as text in the preview, so it is part of the name too.
    expect(boxes).toEqual([['Buy "fresh" milk & <b>eggs</b>', true]]);
  });

  it('marks only the item whose first paragraph starts with the prefix', async () => {
    const root = dom((await shared.render('- plain\n- [ ] task\n  - [x] nested', 'light')).html);
    const items = [...root.querySelectorAll('li')].map((li) => li.classList.contains('ruvo-task-item'));
    expect(items).toEqual([false, true, true]);
  });
});

describe('fenced code blocks', () => {
  it('uses the exact block markup when a block stays plain', async () => {
    const md = createMarkdownParser(() => 'Copy <&>');
    const env = { codes: [] as string[], highlighted: new Map() };
    const html = md.render('```Foo<b> extra\na < b\n```\n', env);
    expect(html).toBe(
      '<div class="ruvo-code-block"><div class="ruvo-code-head"><span>foo&lt;b&gt;</span>' +
        '<button type="button" class="ruvo-copy-button" data-ruvo-copy="0">Copy &lt;&amp;&gt;</button>' +
        '</div><pre><code>a &lt; b\n</code></pre></div>',
    );
    expect(env.codes).toEqual(['a < b\n']);
  });

  const labels: { info: string; label: string; highlighted: boolean }[] = [
    { info: 'TypeScript and more words', label: 'typescript', highlighted: true },
    { info: 'ts', label: 'ts', highlighted: true },
    { info: '', label: 'text', highlighted: false },
    { info: 'cobol', label: 'cobol', highlighted: false },
    { info: 'SH', label: 'sh', highlighted: true },
  ];
  it.each(labels)('info "$info" is labelled $label', async ({ info, label, highlighted }) => {
    const root = dom((await shared.render('```' + info + '\nconst x: number = 1;\n```', 'light')).html);
    expect(root.querySelector('.ruvo-code-head span')?.textContent).toBe(label);
    const pre = root.querySelector('.ruvo-code-block pre')!;
    expect(pre.classList.contains('shiki')).toBe(highlighted);
    expect(pre.textContent).toBe(highlighted ? 'const x: number = 1;' : 'const x: number = 1;\n');
  });

  it('highlights in the theme asked for', async () => {
    const source = '```js\nlet a = 1\n```';
    const light = dom((await shared.render(source, 'light')).html).querySelector('pre')!;
    const dark = dom((await shared.render(source, 'dark')).html).querySelector('pre')!;
    expect(light.classList.contains('github-light')).toBe(true);
    expect(dark.classList.contains('github-dark')).toBe(true);
  });

  it('collects every block in document order with its final newline, numbering the copy buttons', async () => {
    const source = '```\nfirst\nline two\n```\n\ntext\n\n```py\nprint(1)\n```\n\n    indented is not a fence\n';
    const result = await shared.render(source, 'light');
    expect(result.codes).toEqual(['first\nline two\n', 'print(1)\n']);
    const buttons = [...dom(result.html).querySelectorAll('button')].map((b) => b.dataset['ruvoCopy']);
    expect(buttons).toEqual(['0', '1']);
  });

  it('renders every block plain, warns once and never retries when the highlighter fails to load', async () => {
    const load = vi.fn().mockRejectedValue(new Error('offline'));
    const warn = vi.fn();
    const broken = engine(load, warn);
    for (const theme of ['light', 'dark'] as const) {
      const root = dom((await broken.render('```ts\nlet a\n```', theme)).html);
      expect(root.querySelector('pre')?.outerHTML).toBe('<pre><code>let a\n</code></pre>');
    }
    expect(load).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe('ruvo: failed to load syntax highlighter');
  });

  it('does not load the highlighter for a document without fences', async () => {
    const load = vi.fn();
    await engine(load).render('# title\n\n`inline`', 'light');
    expect(load).not.toHaveBeenCalled();
  });

  it('keeps a block plain when its grammar fails and highlights the others', async () => {
    const real = await loadShikiHighlighter();
    const flaky: CodeHighlighter = {
      loadLanguage: (id) => (id === 'python' ? Promise.reject(new Error('unsupported language: python')) : real.loadLanguage(id)),
      highlight: (code, id, theme) => real.highlight(code, id, theme),
    };
    const root = dom((await engine(() => Promise.resolve(flaky)).render('```py\nx\n```\n```css\na{}\n```', 'light')).html);
    const pres = root.querySelectorAll('pre');
    expect(pres[0].classList.contains('shiki')).toBe(false);
    expect(pres[1].classList.contains('shiki')).toBe(true);
  });

  it('highlights an unchanged block only once across renders', async () => {
    const real = await loadShikiHighlighter();
    const highlight = vi.fn(real.highlight);
    const counting = engine(() => Promise.resolve({ loadLanguage: real.loadLanguage, highlight }));
    await counting.render('```js\nlet a\n```\n\none', 'light');
    await counting.render('```js\nlet a\n```\n\ntwo', 'light');
    expect(highlight).toHaveBeenCalledTimes(1);
    await counting.render('```js\nlet a\n```\n\ntwo', 'dark');
    expect(highlight).toHaveBeenCalledTimes(2);
  });
});

describe('parser options', () => {
  const cases: { name: string; source: string; check: (root: HTMLElement) => void }[] = [
    {
      name: 'raw HTML shows as text',
      source: 'a <b>bold</b> <script>x()</script>',
      check: (root) => {
        expect(root.querySelector('b, script')).toBeNull();
        expect(root.textContent).toContain('<b>bold</b> <script>x()</script>');
      },
    },
    {
      name: 'bare addresses become links',
      source: 'see https://example.com/x and mail me@example.com',
      check: (root) => {
        expect([...root.querySelectorAll('a')].map((a) => a.getAttribute('href'))).toEqual([
          'https://example.com/x',
          'mailto:me@example.com',
        ]);
      },
    },
    {
      name: 'tables and strikethrough',
      source: '| a | b |\n|---|---|\n| 1 | ~~2~~ |',
      check: (root) => {
        expect(root.querySelector('table th')?.textContent).toBe('a');
        expect(root.querySelector('td s')?.textContent).toBe('2');
      },
    },
    {
      name: 'no typographer and no soft breaks',
      source: '"quoted" -- (c)\nnext line',
      check: (root) => {
        expect(root.querySelector('br')).toBeNull();
        expect(root.querySelector('p')?.textContent).toBe('"quoted" -- (c)\nnext line');
      },
    },
  ];
  it.each(cases)('$name', async ({ source, check }) => check(dom((await shared.render(source, 'light')).html)));
});

describe('image policy', () => {
  // `kept`: the source the note keeps for the page to show the user's own picture, if any.
  const cases: { name: string; source: string; blocked: string | null; kept?: string }[] = [
    { name: 'relative source with alt', source: '![logo](img/logo.png)', blocked: 'Image not loaded: logo', kept: 'img/logo.png' },
    { name: 'absolute path', source: '![](/home/u/a%20b.png)', blocked: 'Image not loaded: /home/u/a%20b.png', kept: '/home/u/a%20b.png' },
    { name: 'web address without alt', source: '![](https://example.com/a.png)', blocked: 'Image not loaded: https://example.com/a.png' },
    { name: 'protocol-relative address', source: '![x](//example.com/a.png)', blocked: 'Image not loaded: x' },
    { name: 'empty alt and empty source', source: '![]()', blocked: 'Image not loaded: image' },
    { name: 'PNG data address', source: `![dot](${PNG_DATA})`, blocked: null },
  ];
  it.each(cases)('$name', async ({ source, blocked, kept }) => {
    const root = dom((await shared.render(source, 'light')).html);
    if (blocked === null) {
      expect(root.querySelector('img')?.getAttribute('src')).toBe(PNG_DATA);
      return;
    }
    expect(root.querySelector('img')).toBeNull();
    const span = root.querySelector('span.ruvo-blocked-image');
    expect(span?.textContent).toBe(blocked);
    expect(span?.getAttribute('data-ruvo-src')).toBe(kept ?? null);
  });
});

describe('hostile input renders inert', () => {
  it.each(XSS_CORPUS)('$name', async ({ source }) => {
    const root = dom((await shared.render(source, 'light')).html);
    expect(root.querySelector('script, iframe, object, embed, style, link, meta, base, form, svg')).toBeNull();
    for (const element of root.querySelectorAll('*')) {
      for (const attribute of element.getAttributeNames()) {
        expect(attribute.startsWith('on'), `${element.tagName} ${attribute}`).toBe(false);
      }
      const href = element.getAttribute('href') ?? '';
      expect(href).not.toMatch(/^\s*(javascript|vbscript|data):/i);
    }
    for (const image of root.querySelectorAll('img')) {
      expect(image.getAttribute('src')).toMatch(/^data:image\/(png|gif|jpeg|webp);/);
    }
  });
});

describe('Markdown people write', () => {
  const cases: { name: string; source: string; check: (root: HTMLElement) => void }[] = [
    {
      name: 'footnotes: numbered references and a list of notes with links back',
      source: 'Claim[^src] and again[^src].\n\n[^src]: The *source*.\n',
      check: (root) => {
        expect([...root.querySelectorAll('sup.footnote-ref a')].map((a) => a.textContent)).toEqual(['[1]', '[1:1]']);
        expect(root.querySelector('sup a')?.getAttribute('href')).toBe('#fn1');
        const note = root.querySelector('section.footnotes li')!;
        expect(note.id).toBe('user-content-fn1');
        expect(note.querySelector('em')?.textContent).toBe('source');
        expect(note.querySelectorAll('a.footnote-backref')).toHaveLength(2);
      },
    },
    {
      name: 'front matter: a table of its keys instead of a rule and a heading',
      source: '---\ntitle: "A <b>day</b>"\ntags: [one, two]\nauthor:\n  name: Ann\n---\n\nBody\n',
      check: (root) => {
        expect(root.querySelector('hr, h2')).toBeNull();
        const rows = [...root.querySelectorAll('table.ruvo-front-matter tr')].map((tr) => [...tr.children].map((c) => c.textContent));
        expect(rows).toEqual([['title', 'A <b>day</b>'], ['tags', 'one, two'], ['author', '{"name":"Ann"}']]);
        expect(root.querySelector('b')).toBeNull();
      },
    },
    {
      name: 'front matter that is not YAML: a code block',
      source: '---\ntitle: [unclosed\n---\n',
      check: (root) => {
        expect(root.querySelector('table')).toBeNull();
        expect(root.querySelector('pre.ruvo-front-matter code')?.textContent).toBe('title: [unclosed\n');
      },
    },
    {
      name: 'a list at the top is no table of keys',
      source: '---\n- a\n- b\n---\n',
      check: (root) => expect(root.querySelector('pre.ruvo-front-matter')).not.toBeNull(),
    },
    {
      name: 'an opening rule that is never closed stays a rule',
      source: '---\ntext\n',
      check: (root) => {
        expect(root.querySelector('hr')).not.toBeNull();
        expect(root.querySelector('.ruvo-front-matter')).toBeNull();
      },
    },
    {
      name: 'heading ids as the code hosts make them, unique per document',
      source: '# Hello, World!\n\n## Hello, World!\n\n### `code` and *em*\n\n# Title\n',
      check: (root) => {
        expect([...root.querySelectorAll('h1, h2, h3')].map((h) => h.id)).toEqual([
          'user-content-hello-world',
          'user-content-hello-world-1',
          'user-content-code-and-em',
          'user-content-title',
        ]);
      },
    },
    {
      name: 'dollars that are prices stay text',
      source: 'costs $5 and $10, or $ 3 $',
      check: (root) => {
        expect(root.querySelector('.katex, .ruvo-math-source')).toBeNull();
        expect(root.textContent).toBe('costs $5 and $10, or $ 3 $\n');
      },
    },
    {
      name: 'inline and display math survive the sanitiser as HTML and MathML',
      source: 'inline $x^2$\n\n$$\n\\frac{a}{b}\n$$\n',
      check: (root) => {
        expect(root.querySelector('p .katex .katex-html')).not.toBeNull();
        expect(root.querySelector('p .katex math annotation')?.textContent).toBe('x^2');
        expect(root.querySelector('.ruvo-math-display .katex-display .mfrac')).not.toBeNull();
        expect(root.querySelector('.katex-html [style]')).not.toBeNull();
      },
    },
    {
      name: 'a formula cannot make a link',
      source: '$\\href{javascript:alert(1)}{x}$ and $\\url{https://attacker.invalid}$',
      check: (root) => expect(root.querySelector('a')).toBeNull(),
    },
    {
      name: 'a mermaid block is marked for drawing and keeps its source',
      source: '```mermaid\ngraph TD; A-->B\n```\n',
      check: (root) => {
        const block = root.querySelector('[data-ruvo-diagram="mermaid"]')!;
        expect(block.querySelector('pre code')?.textContent).toBe('graph TD; A-->B\n');
      },
    },
  ];
  it.each(cases)('$name', async ({ source, check }) => check(dom((await shared.render(source, 'light')).html)));
});

describe('diagram SVG', () => {
  it('keeps the drawing and its styles, drops script, handlers, foreign content and remote images', () => {
    const nodes = shared.toSvgNodes(
      '<svg id="m" xmlns="http://www.w3.org/2000/svg"><style>#m .node{fill:#eee}</style><script>window.__ruvoPwned=1</script>' +
        '<g class="node" onclick="window.__ruvoPwned=1"><rect width="10" height="10"/><text>A</text></g>' +
        '<foreignObject><div><img src=x onerror="window.__ruvoPwned=1"></div></foreignObject>' +
        '<image href="https://attacker.invalid/p.png"/><a href="javascript:alert(1)"><text>B</text></a></svg>',
    );
    const root = document.createElement('div');
    root.append(...nodes);
    const svg = root.querySelector('svg')!;
    expect(svg.id).toBe('m');
    expect(svg.querySelector('style')?.textContent).toContain('fill:#eee');
    expect(svg.querySelector('rect')).not.toBeNull();
    expect(root.querySelector('script, foreignObject, img, image')).toBeNull();
    expect(root.querySelector('[onclick]')).toBeNull();
    expect(root.querySelector('a')?.getAttribute('href') ?? null).toBeNull();
  });
});

describe('names of the preview controls', () => {
  it('names copy buttons after what they copy and footnote back-links after their reference', async () => {
    const named = new MarkdownRenderEngine({
      copyLabel: () => 'Copy',
      blockedImageLabel: (alt) => alt,
      loadHighlighter: loadShikiHighlighter,
      controlLabels: { copyCode: (language) => `Copy the ${language} code`, backToReference: (n) => `Back to reference ${n}` },
    });
    const source = '```js\nlet x = 1\n```\n\n```\nplain\n```\n\nOne[^a] and two[^b], one again[^a].\n\n[^a]: First.\n[^b]: Second.\n';
    const root = dom((await named.render(source, 'light')).html);
    const copies = [...root.querySelectorAll('button[data-ruvo-copy]')].map((b) => [b.getAttribute('aria-label'), b.textContent]);
    expect(copies).toEqual([
      ['Copy the js code', 'Copy'],
      ['Copy the text code', 'Copy'],
    ]);
    const backs = [...root.querySelectorAll('a.footnote-backref')].map((a) => a.getAttribute('aria-label'));
    // The first footnote is referenced twice: a back-link to each reference, both to number 1.
    expect(backs).toEqual(['Back to reference 1', 'Back to reference 1', 'Back to reference 2']);
  });
});
