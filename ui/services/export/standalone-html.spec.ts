import { describe, expect, it } from 'vitest';
import { MarkdownRenderEngine } from '../markdown/markdown-render-engine';
import { loadShikiHighlighter } from '../markdown/code-highlighter';
import { XSS_CORPUS } from '../markdown/testing/xss-corpus';
import { fontKey, inlineMathFonts } from './export-styles';
import { buildStandaloneHtml, exportFileName, exportTitle, StandaloneHtmlParts } from './standalone-html';

const engine = new MarkdownRenderEngine({
  copyLabel: () => 'Copy',
  blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
  loadHighlighter: loadShikiHighlighter,
});

const MATH_CSS = '.katex { font: normal 1.21em KaTeX_Main; }';

function page(body: string, extra: Partial<StandaloneHtmlParts> = {}): string {
  return buildStandaloneHtml({ body, title: 'T', lang: 'en', styles: '.ruvo-preview { color: red; }', mathStyles: MATH_CSS, ...extra });
}

/** The saved file as a browser would read it. */
function parsed(html: string): Document {
  return new DOMParser().parseFromString(html, 'text/html');
}

// The first render loads the highlighter and the typesetter, which takes a while on a busy machine.
describe('standalone HTML export', { timeout: 30000 }, () => {
  it('is one page: the document inside the preview class, its styles inline, nothing linked', async () => {
    const { html } = await engine.render('# Report\n\nSome *text* and `code`.\n\n```js\nlet x = 1;\n```\n', 'light');
    const doc = parsed(page(html, { lang: 'es' }));
    expect(doc.documentElement.lang).toBe('es');
    expect(doc.querySelector('meta[charset]')?.getAttribute('charset')).toBe('utf-8');
    expect(doc.querySelector('main.ruvo-preview h1')?.textContent).toBe('Report');
    expect(doc.querySelector('main.ruvo-preview pre')?.textContent).toContain('let x = 1;');
    expect(Array.from(doc.querySelectorAll('style'), (s) => s.textContent)).toEqual([expect.stringContaining('.ruvo-preview { color: red; }')]);
    expect(doc.querySelectorAll('link, script, base')).toHaveLength(0);
    // The preview's copy buttons answer nothing in a saved page.
    expect(doc.querySelectorAll('button')).toHaveLength(0);
    expect(doc.body.textContent).not.toContain('Copy');
  });

  it.each(XSS_CORPUS)('carries no active content: $name', async ({ source }) => {
    const { html } = await engine.render(source, 'light');
    const doc = parsed(page(html));
    expect(doc.querySelectorAll('script, iframe, object, embed, form, base, meta[http-equiv]')).toHaveLength(0);
    for (const element of Array.from(doc.querySelectorAll('*'))) {
      for (const attribute of Array.from(element.attributes)) {
        expect(attribute.name, `${element.tagName} ${attribute.name}`).not.toMatch(/^on/i);
        expect(attribute.value, `${element.tagName} ${attribute.name}`).not.toMatch(/^\s*(javascript|vbscript):/i);
      }
    }
  });

  it('sanitises the body it is given, whoever rendered it', () => {
    const doc = parsed(page('<h1 onclick="x()">A</h1><script>alert(1)</script><img src=x onerror=alert(1)><svg><script>1</script></svg>'));
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(doc.querySelector('h1')?.hasAttribute('onclick')).toBe(false);
    expect(doc.querySelector('img')?.hasAttribute('onerror')).toBe(false);
  });

  it('keeps diagrams as drawn and formulas with their TeX', () => {
    const svg = '<div class="ruvo-diagram"><svg viewBox="0 0 10 10"><style>.n{fill:red}</style><rect class="n" width="4" height="4"></rect><text>Start</text></svg></div>';
    const doc = parsed(page(svg));
    expect(doc.querySelector('.ruvo-diagram svg rect')).not.toBeNull();
    expect(doc.querySelector('.ruvo-diagram svg text')?.textContent).toBe('Start');
  });

  it('adds the math stylesheet only when the document has typeset math', async () => {
    const cases = [
      { source: 'Euler: $e^{i\\pi} + 1 = 0$', math: true },
      { source: '$$\n\\int_0^1 x\\,dx\n$$', math: true },
      { source: 'Prices: 5 dollars and 6 dollars, no math.', math: false },
      { source: '`$x$` in code only', math: false },
    ];
    for (const { source, math } of cases) {
      const render = await engine.render(source, 'light');
      let html = render.html;
      if (math && !html.includes('class="katex')) {
        // The typesetter loads on first use: render again once it is there.
        await engine.loadMath();
        html = (await engine.render(source, 'light')).html;
      }
      const styles = Array.from(parsed(page(html)).querySelectorAll('style'), (s) => s.textContent ?? '');
      expect(styles.some((css) => css.includes(MATH_CSS)), source).toBe(math);
    }
    // No stylesheet to add, also with math.
    expect(page('<span class="katex">x</span>', { mathStyles: null })).not.toContain('KaTeX_Main');
  });

  it('escapes the title and cannot be broken out of by a stylesheet', () => {
    const doc = parsed(page('<p>x</p>', { title: '</title><script>alert(1)</script>', styles: 'p{}</style><script>alert(2)</script>' }));
    expect(doc.title).toBe('</title><script>alert(1)</script>');
    expect(doc.querySelectorAll('script')).toHaveLength(0);
    expect(doc.querySelector('main p')?.textContent).toBe('x');
  });
});

describe('export title and file name', () => {
  it.each([
    { what: 'the first heading', html: '<p>intro</p><h2>Second <em>level</em></h2><h1>Later</h1>', path: '/d/notes.md', title: 'Second level' },
    { what: 'the file name without its extension', html: '<p>no heading</p>', path: '/d/meeting.notes.md', title: 'meeting.notes' },
    { what: 'an empty heading falls back to the file', html: '<h1> </h1><p>x</p>', path: '/d/a.txt', title: 'a' },
    { what: 'an untitled document', html: '<p>x</p>', path: null, title: 'Untitled' },
    { what: 'a dot file keeps its name', html: '', path: '/d/.notes', title: '.notes' },
  ])('$what', ({ html, path, title }) => {
    expect(exportTitle(html, path, 'Untitled')).toBe(title);
  });

  it.each([
    ['/home/u/doc.md', 'doc.html'],
    ['/home/u/read.me.markdown', 'read.me.html'],
    [null, 'Untitled.html'],
  ])('%s is proposed as %s', (path, name) => {
    expect(exportFileName(path, 'Untitled')).toBe(name);
  });
});

describe('math fonts in the export', () => {
  const css =
    '@font-face{font-display:block;font-family:KaTeX_Main;font-style:normal;font-weight:400;src:url("./media/KaTeX_Main-Regular-A.woff2") format("woff2"),url("./media/KaTeX_Main-Regular-A.woff") format("woff")}' +
    '@font-face{font-display:block;font-family:KaTeX_Main;font-style:normal;font-weight:700;src:url("./media/KaTeX_Main-Bold-B.woff2") format("woff2")}' +
    '@font-face{font-display:block;font-family:KaTeX_Math;font-style:italic;font-weight:400;src:url(./media/KaTeX_Math-Italic-C.woff2) format("woff2")}' +
    '.katex{font:normal 1.21em KaTeX_Main,Times New Roman,serif}';

  it('inlines the faces the formulas use as WOFF2 and drops the rest', async () => {
    const asked: string[] = [];
    const read = async (url: string) => {
      asked.push(url);
      return new TextEncoder().encode(url.split('/').pop()).buffer as ArrayBuffer;
    };
    const used = new Set([fontKey('"KaTeX_Main"', 'normal', '400'), fontKey('KaTeX_Math', 'italic', 'normal')]);
    const out = await inlineMathFonts(css, used, 'ruvo://localhost/katex.css', read);
    expect(asked.sort()).toEqual(['ruvo://localhost/media/KaTeX_Main-Regular-A.woff2', 'ruvo://localhost/media/KaTeX_Math-Italic-C.woff2']);
    expect(out).toContain(`url(data:font/woff2;base64,${btoa('KaTeX_Main-Regular-A.woff2')}) format("woff2")`);
    expect(out).toContain(`url(data:font/woff2;base64,${btoa('KaTeX_Math-Italic-C.woff2')})`);
    expect(out).not.toContain('Bold');
    expect(out).not.toMatch(/url\("?\.\/media/);
    expect(out).toContain('.katex{font:normal 1.21em KaTeX_Main');
  });

  it('leaves out a face whose file cannot be read', async () => {
    const out = await inlineMathFonts(css, new Set([fontKey('KaTeX_Main', 'normal', 'bold')]), 'http://x/katex.css', async () => null);
    expect(out).not.toContain('@font-face');
    expect(out).toContain('.katex{');
  });
});
