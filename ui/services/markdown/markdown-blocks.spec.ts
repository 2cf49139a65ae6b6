import { describe, expect, it, vi } from 'vitest';
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownBlockRenderer } from './markdown-block-renderer';
import { createMarkdownParser } from './markdown-parser';
import { MarkdownRenderEngine } from './markdown-render-engine';
import { servePreview } from './preview-service';
import { WorkerBlockSource } from './worker-block-source';
import type { WorkerReply, WorkerRequest } from './worker-messages';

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

const keys = async (e: MarkdownRenderEngine, source: string) => (await e.renderBlocks(source, 'light')).blocks.map((b) => b.key);

describe('block rendering', () => {
  it('joins to the same HTML as rendering the whole document', async () => {
    const e = engine();
    const whole = await e.render(DOC, 'light');
    const blocks = await e.renderBlocks(DOC, 'light');
    const joined = blocks.blocks.map((b) => b.html).join('');
    expect(e.toNodes([joined])[0].map((n) => (n as Element).outerHTML ?? n.textContent).join('')).toBe(whole.html);
    expect(blocks.codes).toEqual(whole.codes);
  });

  it('changes only the key of the edited block', async () => {
    const e = engine();
    const before = await keys(e, DOC);
    const after = await keys(e, DOC.replace('First paragraph', 'Edited paragraph'));
    expect(after).toHaveLength(before.length);
    expect(after.filter((key, i) => key !== before[i])).toHaveLength(1);
  });

  it('re-renders every block when a link reference changes', async () => {
    const e = engine();
    const first = await e.renderBlocks(DOC, 'light');
    const second = await e.renderBlocks(DOC.replace('example.com/first', 'example.com/second'), 'light');
    expect(second.blocks.every((b, i) => b.key !== first.blocks[i].key)).toBe(true);
    expect(second.blocks.map((b) => b.html).join('')).toContain('https://example.com/second');
  });

  it('renumbers copy buttons of later blocks when a fence is added above them', async () => {
    const e = engine();
    await e.renderBlocks(DOC, 'light');
    const shifted = await e.renderBlocks('```\nnew\n```\n\n' + DOC, 'light');
    const buttons = shifted.blocks.map((b) => b.html).join('').match(/data-ruvo-copy="\d+"/g);
    expect(buttons).toEqual(['data-ruvo-copy="0"', 'data-ruvo-copy="1"', 'data-ruvo-copy="2"']);
    expect(shifted.codes).toEqual(['new\n', 'plain fence\n', 'second fence\n']);
  });

  it('shows a block plain until its highlighting is ready, then highlighted', async () => {
    const e = engine();
    const source = 'text\n\n```ts\nlet a = 1\n```\n';
    const first = await e.renderBlocks(source, 'light');
    expect(first.pending.map((p) => p.grammar)).toEqual(['typescript']);
    expect(first.blocks[1].html).toContain('<pre><code>let a = 1\n</code></pre>');
    expect(await e.highlightPending(first.pending)).toBe(true);
    const second = await e.renderBlocks(source, 'light');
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

/** A stand-in for the preview worker that answers through a renderer on this thread, or dies. */
class FakeWorker extends EventTarget {
  readonly requests: WorkerRequest[] = [];
  terminated = false;
  private readonly renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });

  postMessage(request: WorkerRequest): void {
    this.requests.push(request);
  }

  /** Answers the waiting requests, newest first, to show replies are matched by id. */
  async answerAll(): Promise<void> {
    for (const request of this.requests.splice(0).reverse()) {
      const value =
        request.kind === 'render'
          ? this.renderer.renderBlocks(request.source, request.theme, request.copyLabel)
          : request.kind === 'highlight'
            ? await this.renderer.highlightPending(request.pending)
            : await this.renderer.loadMath();
      this.dispatchEvent(new MessageEvent('message', { data: { id: request.id, value } }));
    }
  }

  die(): void {
    this.dispatchEvent(new Event('error'));
  }

  terminate(): void {
    this.terminated = true;
  }
}

describe('rendering through a worker', () => {
  function workerEngine(warn = vi.fn()) {
    const worker = new FakeWorker();
    const e = new MarkdownRenderEngine({
      copyLabel: () => 'Kopieren',
      blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
      loadHighlighter: loadShikiHighlighter,
      warn,
      blocks: new WorkerBlockSource(worker as unknown as Worker),
    });
    return { e, worker, warn };
  }

  it('sends the copy label along and matches replies to their requests', async () => {
    const { e, worker } = workerEngine();
    const one = e.renderBlocks('one\n\n```\nx\n```\n', 'light');
    const two = e.renderBlocks('two', 'dark');
    await worker.answerAll();
    expect((await one).blocks.map((b) => b.html).join('')).toContain('>Kopieren</button>');
    expect((await two).blocks.map((b) => b.html)).toEqual(['<p>two</p>\n']);
  });

  it('hands the top of a streamed render over in runs before the answer', async () => {
    const { e, worker } = workerEngine();
    const runs: string[][] = [];
    const rendering = e.renderBlocks('# one\n\ntwo\n\nthree\n', 'light', (run) => runs.push(run.map((b) => b.html)));
    const request = worker.requests[0];
    expect(request).toMatchObject({ kind: 'render', stream: true });
    worker.dispatchEvent(new MessageEvent('message', { data: { id: request.id, run: [{ key: 'k', html: '<h1>one</h1>\n' }] } }));
    expect(runs).toEqual([['<h1>one</h1>\n']]);
    await worker.answerAll();
    expect((await rendering).blocks).toHaveLength(3);
    // Without a receiver nothing is streamed.
    void e.renderBlocks('plain', 'light');
    expect(worker.requests[0]).toMatchObject({ kind: 'render', stream: false });
  });

  it('turns to the page when the worker dies, for waiting and later renders alike', async () => {
    const { e, worker, warn } = workerEngine();
    expect(e.renderedIn).toBe('worker');
    const waiting = e.renderBlocks('# waiting', 'light');
    worker.die();
    expect((await waiting).blocks.map((b) => b.html)).toEqual(['<h1 id="waiting">waiting</h1>\n']);
    expect((await e.render('# later', 'light')).html).toBe('<h1 id="user-content-later">later</h1>\n');
    expect(worker.terminated).toBe(true);
    expect(e.renderedIn).toBe('page');
    expect(worker.requests).toHaveLength(1);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe('ruvo: preview worker failed, rendering on the page');
  });
});

/** The preview's own worker service and the page's source on the two ends of an in-memory channel. */
function servedEngine() {
  const page = new EventTarget();
  const worker = new EventTarget();
  const replies: WorkerReply[] = [];
  servePreview({
    addEventListener: (type, listener) => worker.addEventListener(type, listener as EventListener),
    postMessage: (reply) => {
      replies.push(reply);
      // A structured clone, as a real channel makes: nothing is shared with the worker's objects.
      queueMicrotask(() => page.dispatchEvent(new MessageEvent('message', { data: structuredClone(reply) })));
    },
  });
  const port = {
    postMessage: (request: WorkerRequest) => queueMicrotask(() => worker.dispatchEvent(new MessageEvent('message', { data: request }))),
    addEventListener: (type: string, listener: EventListener) => page.addEventListener(type, listener),
    terminate: () => undefined,
  };
  const e = new MarkdownRenderEngine({
    copyLabel: () => 'Copy',
    blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
    loadHighlighter: loadShikiHighlighter,
    blocks: new WorkerBlockSource(port as unknown as Worker),
  });
  return { e, replies };
}

describe('answers of the preview worker', () => {
  const paragraphs = (edited: number) =>
    Array.from({ length: 6 }, (_, i) => `Paragraph ${i}${i === edited ? ' edited' : ''} with *words*.`).join('\n\n') + '\n';
  const sentHtml = (reply: WorkerReply | undefined) =>
    reply && 'value' in reply && typeof reply.value !== 'boolean' ? reply.value.blocks.map((b) => b.html ?? null) : [];

  it('carry the HTML of new blocks only, and the page still gets every block whole', async () => {
    const { e, replies } = servedEngine();
    const first = await e.renderBlocks(paragraphs(-1), 'light');
    expect(sentHtml(replies.at(-1)).every((html) => html !== null)).toBe(true);
    // The edited block and its neighbours' HTML: only the edited one crosses again.
    const second = await e.renderBlocks(paragraphs(3), 'light');
    expect(sentHtml(replies.at(-1)).map((html) => html !== null)).toEqual([false, false, false, true, false, false]);
    const whole = await engine().renderBlocks(paragraphs(3), 'light');
    expect(second.blocks.map((b) => b.html)).toEqual(whole.blocks.map((b) => b.html));
    expect(second.blocks.map((b) => b.key).filter((key, i) => key === first.blocks[i].key)).toHaveLength(5);
    // Back to the first text: the block that left the last answer crosses again.
    const third = await e.renderBlocks(paragraphs(-1), 'light');
    expect(third.blocks.map((b) => b.html)).toEqual(first.blocks.map((b) => b.html));
  });

  it('leave out known HTML in the runs of a streamed render too', async () => {
    const { e, replies } = servedEngine();
    const long = (edited: number) => Array.from({ length: 40 }, (_, i) => `Line ${i}${i === edited ? ' edited' : ''} of *a long* document.`).join('\n\n');
    await e.renderBlocks(long(-1), 'light');
    replies.length = 0;
    // A slow worker: every block takes a run's time, so each goes out in a run of its own.
    let clock = 0;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => (clock += 100));
    const runs: string[] = [];
    const render = await e.renderBlocks(long(20), 'light', (run) => runs.push(...run.map((b) => b.html)));
    now.mockRestore();
    const streamed = replies.flatMap((reply) => ('run' in reply ? reply.run : []));
    expect(streamed.length).toBeGreaterThan(30);
    expect(streamed.filter((b) => b.html !== undefined).map((b) => b.key)).toEqual([render.blocks[20].key]);
    expect(runs).toEqual(render.blocks.slice(0, runs.length).map((b) => b.html));
    expect(runs[20]).toContain('Line 20 edited');
  });
});

describe('block renderer against the whole-document parser', () => {
  // Constructs whose parsing crosses blocks (references, lazy lines, loose lists) or
  // rewrites the source (CRLF, NUL), next to blocks that mix inline text and fences.
  const RICH = [
    'Intro with a [ref link][R] and www.example.com/auto, *em*\r\nover a CRLF line.',
    '',
    '- [x] **done** task',
    '- [ ] open with `code`',
    '',
    '  ```js',
    '  const inList = true;',
    '  ```',
    '',
    '1. loose',
    '',
    '2. list with a lazy',
    'continuation line',
    '',
    '> quote with ~~strike~~ and <b>raw html</b> and a\u0000nul',
    '',
    '| a | b |',
    '|:-|-:|',
    '| mailto:someone@example.com | [R] |',
    '',
    '[R]: https://example.com/ref "Ref title"',
    '',
  ].join('\n');

  const wholeRender = (source: string, copy: string) =>
    createMarkdownParser(() => copy).render(source, { codes: [], highlighted: new Map() });

  it('renders the same HTML, also when a block is rendered again for a new copy label', () => {
    const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
    const join = (copy: string) => renderer.renderBlocks(RICH, 'light', copy).blocks.map((b) => b.html).join('');
    expect(join('Copy')).toBe(wholeRender(RICH, 'Copy'));
    // The list holding the fence is rendered again; its inline content must not be parsed twice.
    expect(join('Kopieren')).toBe(wholeRender(RICH, 'Kopieren'));
  });

  it('matches after edits that keep, change and add blocks', () => {
    const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
    const edits = [
      RICH,
      RICH.replace('open with', 'still open with'),
      RICH.replace('[R]: https://example.com/ref', '[R]: https://example.com/moved'),
      '# New heading\n\n' + RICH,
    ];
    for (const source of edits) {
      expect(renderer.renderBlocks(source, 'light', 'Copy').blocks.map((b) => b.html).join('')).toBe(wholeRender(source, 'Copy'));
    }
  });
});

describe('documents whose blocks depend on each other, block by block against the whole-document parser', () => {
  const render = (renderer: MarkdownBlockRenderer, source: string) =>
    renderer.renderBlocks(source, 'light', 'Copy').blocks.map((b) => b.html).join('');
  const whole = (source: string) => createMarkdownParser(() => 'Copy').render(source, { codes: [], highlighted: new Map() });

  const cases: { name: string; source: string }[] = [
    {
      name: 'footnotes referenced before and after their definitions, twice, and inline',
      source: 'One[^b] and two[^a].\n\n[^a]: Note *a* with www.example.com/a\n\nThree[^b] and ^[inline https://example.com/i].\n\n[^b]: Note b\n\n    indented\n',
    },
    { name: 'a footnote defined inside a quote, with a fence', source: 'Ref[^q]\n\n> [^q]: quoted note\n>\n> ```\n> code\n> ```\n\nafter\n' },
    { name: 'a definition without references', source: 'text\n\n[^unused]: never cited\n' },
    { name: 'front matter', source: '---\ntitle: Hello\ntags: [a, b]\n---\n\n# Hello\n' },
    { name: 'a rule at the top that is no front matter', source: '---\n# Heading\n\ntext\n' },
    { name: 'math inline and display', source: 'Euler $e^{i\\pi}+1=0$ costs $5 and $10.\n\n$$\n\\int_0^1 x\\,dx\n$$\n' },
    { name: 'repeated headings', source: '# Intro\n\n## Intro\n\n> # Intro\n\n- # Intro *em* `code`\n' },
  ];
  it.each(cases)('$name', ({ source }) => {
    const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
    expect(render(renderer, source)).toBe(whole(source));
    // Again from the cache, and after an edit at the top that renumbers what follows.
    expect(render(renderer, source)).toBe(whole(source));
    const edited = 'First[^b] # Intro\n\n# Intro\n\n' + source;
    expect(render(renderer, edited)).toBe(whole(edited));
  });

  it('gives a block a new key when a reference above it renumbers its footnotes', () => {
    const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
    const source = 'para\n\nLater[^n]\n\n[^m]: m\n[^n]: n\n';
    const before = renderer.renderBlocks(source, 'light', 'Copy').blocks;
    const after = renderer.renderBlocks(source.replace('para', 'para[^m]'), 'light', 'Copy').blocks;
    expect(after[1].key).not.toBe(before[1].key);
    expect(after[1].html).toContain('[2]');
    expect(after.at(-1)!.line).toBe(-1);
  });

  it('renders math as source until the typesetter is loaded, then only the blocks with math again', async () => {
    const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
    const source = 'plain\n\nsum $a+b$\n';
    const first = renderer.renderBlocks(source, 'light', 'Copy');
    expect(first.mathWaiting).toBe(true);
    expect(first.blocks[1].html).toContain('<code class="ruvo-math-source">a+b</code>');
    expect(await renderer.loadMath()).toBe(true);
    const second = renderer.renderBlocks(source, 'light', 'Copy');
    expect(second.mathWaiting).toBe(false);
    expect(second.blocks[0].key).toBe(first.blocks[0].key);
    expect(second.blocks[1].html).toContain('class="katex"');
  });

  it('tells each block the source lines it comes from', () => {
    const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
    const blocks = renderer.renderBlocks('# a\n\npara\ngraph\n\n- x\n- y\n', 'light', 'Copy').blocks;
    expect(blocks.map((b) => [b.line, b.endLine])).toEqual([[0, 1], [2, 4], [5, 7]]);
  });
});
