import { describe, expect, it } from 'vitest';
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownRenderEngine } from './markdown-render-engine';

function engine() {
  return new MarkdownRenderEngine({
    copyLabel: () => 'Copy',
    blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
    loadHighlighter: loadShikiHighlighter,
  });
}

const DOC = [
  '# Title',
  '',
  'First paragraph with [a link][r] and `code`.',
  '',
  '- [ ] task',
  '- item',
  '',
  '```',
  'plain fence',
  '```',
  '',
  '> quote',
  '',
  '| a | b |',
  '|---|---|',
  '| 1 | 2 |',
  '',
  '```zzz',
  'second fence',
  '```',
  '',
  '[r]: https://example.com/first',
  '',
].join('\n');

const keys = (e: MarkdownRenderEngine, source: string) => e.renderBlocks(source, 'light').blocks.map((b) => b.key);

describe('block rendering', () => {
  it('joins to the same HTML as rendering the whole document', async () => {
    const e = engine();
    const whole = await e.render(DOC, 'light');
    const blocks = e.renderBlocks(DOC, 'light');
    const joined = blocks.blocks.map((b) => b.html).join('');
    expect(e.toNodes([joined])[0].map((n) => (n as Element).outerHTML ?? n.textContent).join('')).toBe(whole.html);
    expect(blocks.codes).toEqual(whole.codes);
  });

  it('changes only the key of the edited block', () => {
    const e = engine();
    const before = keys(e, DOC);
    const after = keys(e, DOC.replace('First paragraph', 'Edited paragraph'));
    expect(after).toHaveLength(before.length);
    expect(after.filter((key, i) => key !== before[i])).toHaveLength(1);
  });

  it('re-renders every block when a link reference changes', () => {
    const e = engine();
    const first = e.renderBlocks(DOC, 'light');
    const second = e.renderBlocks(DOC.replace('example.com/first', 'example.com/second'), 'light');
    expect(second.blocks.every((b, i) => b.key !== first.blocks[i].key)).toBe(true);
    expect(second.blocks.map((b) => b.html).join('')).toContain('https://example.com/second');
  });

  it('renumbers copy buttons of later blocks when a fence is added above them', () => {
    const e = engine();
    e.renderBlocks(DOC, 'light');
    const shifted = e.renderBlocks('```\nnew\n```\n\n' + DOC, 'light');
    const buttons = shifted.blocks.map((b) => b.html).join('').match(/data-ruvo-copy="\d+"/g);
    expect(buttons).toEqual(['data-ruvo-copy="0"', 'data-ruvo-copy="1"', 'data-ruvo-copy="2"']);
    expect(shifted.codes).toEqual(['new\n', 'plain fence\n', 'second fence\n']);
  });

  it('shows a block plain until its highlighting is ready, then highlighted', async () => {
    const e = engine();
    const source = 'text\n\n```ts\nlet a = 1\n```\n';
    const first = e.renderBlocks(source, 'light');
    expect(first.pending.map((p) => p.grammar)).toEqual(['typescript']);
    expect(first.blocks[1].html).toContain('<pre><code>let a = 1\n</code></pre>');
    expect(await e.highlightPending(first.pending)).toBe(true);
    const second = e.renderBlocks(source, 'light');
    expect(second.pending).toEqual([]);
    expect(second.blocks[0].key).toBe(first.blocks[0].key);
    expect(second.blocks[1].key).not.toBe(first.blocks[1].key);
    expect(second.blocks[1].html).toContain('class="shiki github-light"');
  });

  it('sanitises each group on its own and keeps groups apart', () => {
    const e = engine();
    const groups = e.toNodes(['<p>one</p>\n', '<p><img src="https://x.invalid/a.png" alt="a"></p>', '']);
    expect(groups).toHaveLength(3);
    expect((groups[0][0] as Element).outerHTML).toBe('<p>one</p>');
    expect((groups[1][0] as Element).innerHTML).toBe('<span class="ruvo-blocked-image">Image not loaded: a</span>');
    expect(groups[2]).toEqual([]);
  });
});
