// Runs in Chromium: times markdown-it's own render (the floor) against the
// preview's render and apply, first and after a one-paragraph edit.
import MarkdownItFactory from 'markdown-it';
import { loadShikiHighlighter } from '../../ui/services/markdown/code-highlighter';
import { MarkdownRenderEngine } from '../../ui/services/markdown/markdown-render-engine';

interface Figures {
  floorMs: number;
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

async function renderAndApply(engine: MarkdownRenderEngine, target: HTMLElement, source: string): Promise<number> {
  const t0 = performance.now();
  const result = await engine.render(source, 'light');
  target.innerHTML = result.html;
  void target.offsetHeight;
  return performance.now() - t0;
}

(window as unknown as { runBench(source: string): Promise<Figures> }).runBench = async (source: string) => {
  const target = document.getElementById('out')!;
  const floorMs = await floor(source);
  const engine = new MarkdownRenderEngine({
    copyLabel: () => 'Copy',
    blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
    loadHighlighter: loadShikiHighlighter,
  });
  longTasks.length = 0;
  const firstMs = await renderAndApply(engine, target, source);
  await settle();
  const firstLongestTaskMs = Math.max(0, ...longTasks);
  longTasks.length = 0;
  const laterMs: number[] = [];
  for (let i = 0; i < 5; i++) {
    const edited = source.replace('Section 100', `Section 100 edit ${i}`);
    laterMs.push(await renderAndApply(engine, target, edited));
    await settle();
  }
  const laterLongestTaskMs = Math.max(0, ...longTasks);
  return { floorMs, firstMs, firstLongestTaskMs, laterMs, laterLongestTaskMs, sourceBytes: source.length };
};
