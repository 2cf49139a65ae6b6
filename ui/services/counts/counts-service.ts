// Counts the document's words away from the page's main thread: segmenting
// 2 MiB of text takes far longer than a keystroke may.
import type { ServiceEndpoint } from '../document-worker/service-endpoint';
import type { CountReply, CountRequest } from './counts-messages';
import { countText } from './text-counts';

/** Words by the locale's rules; by the default locale's when the tag is not one `Intl` takes. */
function wordSegmenter(locale: string): Intl.Segmenter {
  try {
    return new Intl.Segmenter(locale, { granularity: 'word' });
  } catch {
    return new Intl.Segmenter(undefined, { granularity: 'word' });
  }
}

/** Answers the count requests arriving at `port`. */
export function serveCounts(port: ServiceEndpoint<CountRequest, CountReply>): void {
  let segmenter: { locale: string; value: Intl.Segmenter } | null = null;
  port.addEventListener('message', (event) => {
    const { id, locale, text, selection } = event.data;
    if (segmenter?.locale !== locale) segmenter = { locale, value: wordSegmenter(locale) };
    port.postMessage({
      id,
      document: countText(text, segmenter.value),
      selection: selection === null ? null : countText(selection, segmenter.value),
    });
  });
}
