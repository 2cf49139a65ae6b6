/// <reference lib="webworker" />
// Counts the document's words away from the page's main thread: segmenting
// 2 MiB of text takes far longer than a keystroke may.
import type { CountReply, CountRequest } from './counts-messages';
import { countText } from './text-counts';

let segmenter: { locale: string; value: Intl.Segmenter } | null = null;

addEventListener('message', (event: MessageEvent<CountRequest>) => {
  const { id, locale, text, selection } = event.data;
  if (segmenter?.locale !== locale) segmenter = { locale, value: new Intl.Segmenter(locale, { granularity: 'word' }) };
  const reply: CountReply = {
    id,
    document: countText(text, segmenter.value),
    selection: selection === null ? null : countText(selection, segmenter.value),
  };
  postMessage(reply);
});
