// Runs in Chromium: times markdown-it's own render (the floor) against the
// preview's render and paint, first and after a one-paragraph edit, with the
// painter set up exactly as the preview sets it up.
import MarkdownItFactory from 'markdown-it';
import { loadShikiHighlighter } from '../../ui/services/markdown/code-highlighter';
import { BlockPainter, PaintQueue } from '../../ui/services/markdown/block-patch';
import { DeferredBlocks, scrollViewport } from '../../ui/services/markdown/deferred-blocks';
import { yieldToEventLoop } from '../../ui/services/markdown/yield';
import type { PreviewBlock } from '../../ui/services/markdown/markdown-render-engine';
import { MarkdownRenderEngine } from '../../ui/services/markdown/markdown-render-engine';
import { WorkerBlockSource } from '../../ui/services/markdown/worker-block-source';
import { connectDocumentService, DOCUMENT_WORKER_FACTORY } from '../../ui/services/document-worker/document-worker';
import { PAINT_BATCH_CHARS, PAINT_SLICE_MS } from '../../ui/services/markdown/paint-budget';

// The application's document worker, as this bundle names it.
DOCUMENT_WORKER_FACTORY.create = () => new Worker('./document.worker.js', { type: 'module' });

export interface Paint {
  /** Source change to the first slice laid out: the top of the document shows. */
  firstScreenMs: number;
  /**
   * Source change to the whole document applied: every block on the page,
   * sanitised, or as a stand-in that is sanitised before it can come into view
   * (the blocks within a screen of the view are real).
   */
  wholeMs: number;
  /** Blocks left as stand-ins then. */
  deferred: number;
  /** Sanitising those stand-ins too, all at once, after `wholeMs`: every block real. */
  restMs: number;
  renderMs: number;
  sanitizeMs: number;
  slices: number;
  /** Tasks of 50 ms or more the browser itself reported during the change. */
  browserLongTasksMs: number[];
}

interface Figures {
  floorMs: number;
  floorSamples: number[];
  coldFloorMs: number;
  coldFloorSamples: number[];
  first: Paint;
  highlight: Paint & { highlightMs: number };
  later: Paint[];
  sourceBytes: number;
  blocks: number;
}

const longTasks: number[] = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longTasks.push(entry.duration);
}).observe({ type: 'longtask', buffered: false });

const settle = () => new Promise((ok) => setTimeout(ok, 50));
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** markdown-it's own render in a fresh worker, as a first render is: the median of three workers. */
async function coldFloor(source: string): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < 3; i++) {
    // A new address each time, so no worker starts from code compiled for an earlier one.
    const worker = new Worker(`./floor.worker.js?fresh=${i}`, { type: 'module' });
    times.push(
      await new Promise<number>((resolve) => {
        worker.onmessage = (event: MessageEvent<number>) => resolve(event.data);
        worker.postMessage(source);
      }),
    );
    worker.terminate();
    await settle();
  }
  return times;
}

/** markdown-it's own render, warmed up first: the floor for later renders. */
async function floor(source: string): Promise<number[]> {
  const md = new MarkdownItFactory('default', { html: false, linkify: true, typographer: false, breaks: false });
  for (let i = 0; i < 3; i++) md.render(source);
  const times: number[] = [];
  for (let i = 0; i < 5; i++) {
    await settle();
    const t0 = performance.now();
    md.render(source);
    times.push(performance.now() - t0);
  }
  return times;
}

(window as unknown as { runBench(source: string, inWorker: boolean, defer: boolean): Promise<Figures> }).runBench = async (
  source: string,
  inWorker: boolean,
  defer: boolean,
) => {
  const target = document.getElementById('out')!;
  const host = target.parentElement!;
  const coldFloorSamples = await coldFloor(source);
  const floorSamples = await floor(source);
  const engine = new MarkdownRenderEngine({
    copyLabel: () => 'Copy',
    blockedImageLabel: (alt) => `Image not loaded: ${alt}`,
    loadHighlighter: loadShikiHighlighter,
    blocks: inWorker ? new WorkerBlockSource(connectDocumentService('preview')!) : undefined,
  });
  let sanitizeMs = 0;
  const sanitise = (htmls: readonly string[]) => {
    const s0 = performance.now();
    const nodes = engine.toNodes(htmls);
    sanitizeMs += performance.now() - s0;
    return nodes;
  };
  // As the preview sets it up: stand-ins, revealed after every slice.
  const deferred = defer ? new DeferredBlocks(target, sanitise, scrollViewport(host, target)) : null;
  const paints = new PaintQueue(new BlockPainter(
    target,
    deferred?.toNodes ?? sanitise,
    {
      sliceMs: PAINT_SLICE_MS,
      batchChars: PAINT_BATCH_CHARS,
      // Each yield ends a task: lay out what the task put on the page, as the frame would.
      yieldTask: async () => {
        void target.offsetHeight;
        await yieldToEventLoop();
      },
      now: () => performance.now(),
      afterSlice: () => void deferred?.reveal(),
    },
  ));

  /**
   * What the preview does on a change: render the blocks (an empty page shows
   * the top of the document as the worker hands it over), then paint them
   * slice by slice.
   */
  async function renderAndPaint(text: string, revealRest = false) {
    sanitizeMs = 0;
    longTasks.length = 0;
    const t0 = performance.now();
    let firstScreenMs = 0;
    let slices = 0;
    const shown = () => {
      if (firstScreenMs) return;
      void target.offsetHeight;
      firstScreenMs = performance.now() - t0;
    };
    const current = () => true;
    const streamTop = paints.streamTop(current, () => (deferred?.pending ?? 0) > 0);
    const onRun =
      streamTop &&
      ((run: PreviewBlock[]) => {
        streamTop(run);
        // Queued behind the paint of the top, which has then been shown.
        void paints.paint([], () => false).then(shown);
      });
    const result = await engine.renderBlocks(text, 'light', onRun);
    const renderMs = performance.now() - t0;
    await paints.paint(result.blocks, current, (index) => {
      slices = index + 1;
      if (index === 0) shown();
    });
    void target.offsetHeight;
    const end = performance.now();
    const waiting = deferred?.pending ?? 0;
    const paintSanitizeMs = sanitizeMs;
    // Let the observer report the last task.
    await new Promise((ok) => setTimeout(ok, 0));
    const browserLongTasksMs = longTasks.map((ms) => Math.round(ms));
    // Sanitising what still waits, for the figure only: the preview does it as blocks come near the view.
    let restMs = 0;
    if (revealRest && deferred) {
      const r0 = performance.now();
      deferred.revealAll();
      void target.offsetHeight;
      restMs = performance.now() - r0;
      host.scrollTop = 0;
    }
    const paint: Paint = {
      firstScreenMs,
      wholeMs: end - t0,
      deferred: waiting,
      restMs,
      renderMs,
      sanitizeMs: paintSanitizeMs,
      slices,
      browserLongTasksMs,
    };
    return { paint, result };
  }

  // The preview's first render comes after its 300 ms pause; the worker starts with the preview.
  await new Promise((ok) => setTimeout(ok, 300));
  const first = await renderAndPaint(source, true);
  await settle();
  // Highlighting follows in the background, one block per task; then only the highlighted blocks are painted again.
  const h0 = performance.now();
  await engine.highlightPending(first.result.pending);
  const highlightMs = performance.now() - h0;
  const highlight = { ...(await renderAndPaint(source, true)).paint, highlightMs };
  await settle();
  const later: Paint[] = [];
  for (let i = 0; i < 5; i++) {
    const edited = source.replace('Section 100', `Section 100 edit ${i}`);
    later.push((await renderAndPaint(edited)).paint);
    await settle();
  }
  return {
    floorMs: median(floorSamples),
    floorSamples,
    coldFloorMs: median(coldFloorSamples),
    coldFloorSamples,
    first: first.paint,
    highlight,
    later,
    sourceBytes: source.length,
    blocks: first.result.blocks.length,
  };
};
