// Runs in Chromium: times markdown-it's own render (the floor) against the
// preview's render and apply, first and after a one-paragraph edit.
import MarkdownItFactory from 'markdown-it';
import { loadShikiHighlighter } from '../../ui/services/markdown/code-highlighter';
import { patchBlocks, progressiveTargets, ShownBlock } from '../../ui/services/markdown/block-patch';
import { MarkdownRenderEngine } from '../../ui/services/markdown/markdown-render-engine';

interface Figures {
  phases: { render: number; sanitize: number; domAndLayout: number; allMs: number }[];
  floorMs: number;
  highlightedMs: number;
  firstMs: number;
  firstLongestTaskMs: number;
  laterMs: number[];
  laterLongestTaskMs: number;
  sourceBytes: number;
}

const longTasks: number[] = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longTasks.push(entry.duration);
}).observe({ entryTypes: ['longtask'] });

const settle = () => new Promise((ok) => setTimeout(ok, 50));

async function floor(source: string): Promise<number> {
  const md = new MarkdownItFactory('default', { html: false, linkify: true, typographer: false, breaks: false });
  const times: number[] = [];
  for (let i = 0; i < 3; i++) {
    const t0 = performance.now();
    md.render(source);
    times.push(performance.now() - t0);
    await settle();
  }
  return times.sort((a, b) => a - b)[1];
}

let shown: ShownBlock[] = [];

/** What the preview does on a change: render the blocks, patch the page, lay it out. */
/**
 * What the preview does on a change: render the blocks, then put them on the
 * page 250 new blocks per task. `ms` is until the first step is laid out (the
 * top of the document shows), `allMs` until the whole document is on the page.
 */
async function renderAndApply(engine: MarkdownRenderEngine, target: HTMLElement, source: string) {
  const t0 = performance.now();
  const result = engine.renderBlocks(source, 'light');
  const t1 = performance.now();
  let sanitizeMs = 0;
  let ms = 0;
  const steps = progressiveTargets(shown, result.blocks, 250);
  for (const [i, step] of steps.entries()) {
    if (i > 0) await new Promise((resolve) => setTimeout(resolve, 0));
    shown = patchBlocks(target, shown, step, (htmls) => {
      const s0 = performance.now();
      const nodes = engine.toNodes(htmls);
      sanitizeMs += performance.now() - s0;
      return nodes;
    });
    void target.offsetHeight;
    if (i === 0) ms = performance.now() - t0;
  }
  const allMs = performance.now() - t0;
  phases.push({ render: t1 - t0, sanitize: sanitizeMs, domAndLayout: allMs - (t1 - t0) - sanitizeMs, allMs });
  return { ms, allMs, pending: result.pending };
}

const phases: { render: number; sanitize: number; domAndLayout: number; allMs: number }[] = [];

(window as unknown as { runBench(source: string): Promise<Figures> }).runBench = async (source: string) => {
  const target = document.getElementById('out')!;
  const floorMs = await floor(source);
  const engine = new MarkdownRenderEngine({
    copyLabel: () => 'Copy',
    blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
    loadHighlighter: loadShikiHighlighter,
  });
  longTasks.length = 0;
  const first = await renderAndApply(engine, target, source);
  const firstMs = first.ms;
  // Highlighting follows in the background, one block per task, then the changed blocks are shown.
  const h0 = performance.now();
  await engine.highlightPending(first.pending);
  await renderAndApply(engine, target, source);
  const highlightedMs = firstMs + (performance.now() - h0);
  await settle();
  const firstLongestTaskMs = Math.max(0, ...longTasks);
  longTasks.length = 0;
  const laterMs: number[] = [];
  for (let i = 0; i < 5; i++) {
    const edited = source.replace('Section 100', `Section 100 edit ${i}`);
    laterMs.push((await renderAndApply(engine, target, edited)).allMs);
    await settle();
  }
  const laterLongestTaskMs = Math.max(0, ...longTasks);
  return { phases, floorMs, highlightedMs, firstMs, firstLongestTaskMs, laterMs, laterLongestTaskMs, sourceBytes: source.length };
};
