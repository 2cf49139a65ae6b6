/// <reference lib="webworker" />
// markdown-it's own render in a fresh worker: the floor for a first render,
// which also runs in a fresh JavaScript context.
import MarkdownItFactory from 'markdown-it';

addEventListener('message', (event: MessageEvent<string>) => {
  const md = new MarkdownItFactory('default', { html: false, linkify: true, typographer: false, breaks: false });
  const t0 = performance.now();
  md.render(event.data);
  postMessage(performance.now() - t0);
});
