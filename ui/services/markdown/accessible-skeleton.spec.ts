import { describe, expect, it } from 'vitest';
import { BLOCK_CONTROLS, buildSkeleton, SKELETON_CLASS, TWIN_ATTRIBUTE } from './accessible-skeleton';
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownRenderEngine } from './markdown-render-engine';
import type { ControlLabels } from './preview-sanitizer';

const LABELS: ControlLabels = {
  copyCode: (language) => `Copy the ${language} code`,
  backToReference: (number) => `Back to reference ${number}`,
};

const engine = new MarkdownRenderEngine({
  copyLabel: () => 'Copy',
  blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
  controlLabels: LABELS,
  loadHighlighter: loadShikiHighlighter,
});

/** The renderer's HTML of each block of `source`, highlighted and typeset as the page shows it. */
async function blockHtmls(source: string): Promise<string[]> {
  let result = await engine.renderBlocks(source, 'light');
  if (await engine.completePending(result)) result = await engine.renderBlocks(source, 'light');
  return result.blocks.map((block) => block.html);
}

const skeleton = (html: string) => buildSkeleton(document, html, LABELS);

describe('buildSkeleton', () => {
  it.each([
    {
      name: 'a paragraph keeps its text, inline markup flattened, and its link as a link without an address',
      html: '<p>Fish &amp; <em>chips</em> at <a href="https://example.com/x">the <strong>shop</strong></a>.</p>\n',
      expected: '<p>Fish &amp; chips at <a data-ruvo-twin="0" role="link" tabindex="0">the shop</a>.</p>',
    },
    {
      name: 'a heading keeps its level and text, not its id',
      html: '<h3 id="part-two">Part <code>two</code></h3>\n',
      expected: '<h3>Part two</h3>',
    },
    {
      name: 'lists, quotes and tables keep their structure',
      html: '<blockquote>\n<ul>\n<li>one</li>\n<li>two</li>\n</ul>\n</blockquote>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>\n',
      expected: '<blockquote><ul><li>one</li><li>two</li></ul></blockquote><table><thead><tr><th>a</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>',
    },
    {
      name: 'a task list keeps its check boxes, named and checked as rendered',
      html: '<ul>\n<li class="ruvo-task-item"><input type="checkbox" disabled checked aria-label="Buy &quot;milk&quot;" />Buy "milk"</li>\n<li class="ruvo-task-item"><input type="checkbox" disabled aria-label="Call" />Call</li>\n</ul>\n',
      expected:
        '<ul><li><input type="checkbox" disabled="" checked="" aria-label="Buy &quot;milk&quot;" data-ruvo-twin="0">Buy "milk"</li>' +
        '<li><input type="checkbox" disabled="" aria-label="Call" data-ruvo-twin="1">Call</li></ul>',
    },
    {
      name: "code keeps its text without highlighting; the copy button is named after the block's language",
      html:
        '<div class="ruvo-code-block"><div class="ruvo-code-head"><span>ts</span><button type="button" class="ruvo-copy-button" data-ruvo-copy="4">Copy</button></div>' +
        '<pre class="shiki" style="color:#000" tabindex="0"><code><span class="line"><span style="color:#D73A49">let</span><span> a </span><span>&#x3C;</span> b;</span>\n<span class="line">  c</span></code></pre></div>',
      expected: 'ts<button data-ruvo-twin="0" type="button" aria-label="Copy the ts code">Copy</button><pre>let a &lt; b;\n  c</pre>',
    },
    {
      name: 'typeset math reads as its TeX; its drawing, hidden from assistive technology, is left out',
      html:
        '<p>So <span class="katex"><span class="katex-mathml"><math xmlns="http://www.w3.org/1998/Math/MathML"><semantics><mrow><msup><mi>x</mi><mn>2</mn></msup></mrow>' +
        '<annotation encoding="application/x-tex">x^2</annotation></semantics></math></span><span class="katex-html" aria-hidden="true"><span class="base">x<svg><path d="M0 0"/></svg>2</span></span></span> holds.</p>\n',
      expected: '<p>So x^2 holds.</p>',
    },
    {
      name: 'a footnote reference is a link; its back-link is named after the reference',
      html:
        '<p>Said<sup class="footnote-ref"><a href="#fn1" id="fnref1">[1]</a></sup></p>\n' +
        '<section class="footnotes"><ol class="footnotes-list"><li id="fn1" class="footnote-item"><p>Note <a href="#fnref1" class="footnote-backref">\u21a9\ufe0e</a></p></li></ol></section>\n',
      expected:
        '<p>Said<a data-ruvo-twin="0" role="link" tabindex="0">[1]</a></p>' +
        '<ol><li><p>Note <a data-ruvo-twin="1" role="link" tabindex="0" aria-label="Back to reference 1">\u21a9\ufe0e</a></p></li></ol>',
    },
    {
      name: 'an image is its alternative text, never fetched; a line break is a space',
      html: '<p><img src="https://example.com/a.png" alt="A cat">and<br>\nmore</p>\n',
      expected: '<p>A catand \nmore</p>',
    },
    {
      name: "a document's own markup, escaped by the renderer, stays text",
      html: '<p>&lt;img src=x onerror=alert(1)&gt; &lt;/p&gt;</p>\n',
      expected: '<p>&lt;img src=x onerror=alert(1)&gt; &lt;/p&gt;</p>',
    },
  ])('$name', ({ html, expected }) => {
    const built = skeleton(html);
    expect(built.className).toBe(SKELETON_CLASS);
    expect(built.innerHTML).toBe(expected);
  });

  it('holds no images, ids, addresses, styles or scripts of any block of a full document', async () => {
    const htmls = await blockHtmls(
      '# Title\n\n![pic](https://example.com/p.png) [x](javascript:alert(1)) <script>alert(1)</script>\n\n```js\nlet a = 1;\n```\n\n$$x^2$$\n\nNote[^1]\n\n[^1]: The note.\n',
    );
    for (const html of htmls) {
      const built = skeleton(html);
      expect(built.querySelector('img, script, svg, style, [id], [href], [src], [style], [class]')).toBeNull();
    }
  });

  it("names its controls as the sanitised block names them, in the same order", async () => {
    const htmls = await blockHtmls(
      [
        'See [the site](https://example.com) and [the top](#title), said[^n] twice[^m].',
        '```py\nprint(1)\n```',
        '- [x] Done *well*\n- [ ] Open `item`\n- plain',
        '> quoted [link](#a) and https://example.org',
        '| a | [b](#b) |\n|---|---|\n| [c](#c) | d |',
        '[^n]: First.\n[^m]: Second.',
      ].join('\n\n'),
    );
    const describe = (element: Element) => [
      element.getAttribute('aria-label') ?? element.textContent?.trim(),
      element instanceof HTMLInputElement ? element.checked : null,
    ];
    let controls = 0;
    for (const html of htmls) {
      const real = engine.toNodes([html])[0].filter((node): node is Element => node instanceof Element);
      const realControls = real.flatMap((node) => [...(node.matches(BLOCK_CONTROLS) ? [node] : []), ...Array.from(node.querySelectorAll(BLOCK_CONTROLS))]);
      const twins = Array.from(skeleton(html).querySelectorAll(`[${TWIN_ATTRIBUTE}]`));
      expect(twins.map((twin) => Number(twin.getAttribute(TWIN_ATTRIBUTE)))).toEqual(twins.map((_, index) => index));
      expect(twins.map(describe)).toEqual(realControls.map(describe));
      controls += twins.length;
    }
    // Links, footnote references and back-links, the copy button, two check boxes.
    expect(controls).toBe(13);
  });
});
