// Finds the prose of the documents being edited with the preview's own parser, away from the
// page's main thread, and answers which blocks each editor has not seen yet.
import type { ServiceEndpoint } from '../document-worker/service-endpoint';
import { createMarkdownParser } from '../markdown/markdown-parser';
import { SpellBlockIndex } from './spell-block-index';
import type { SpellControl, SpellReply, SpellRequest } from './spell-messages';
import { markdownProse, plainTextProse, recordSkippedInline } from './spell-regions';

/** Answers the spell check's requests arriving at `port`. */
export function serveSpell(port: ServiceEndpoint<SpellRequest | SpellControl, SpellReply>): void {
  const md = createMarkdownParser(() => '');
  recordSkippedInline(md);
  const indexes = new Map<number, SpellBlockIndex>();

  port.addEventListener('message', (event) => {
    const message = event.data;
    if ('control' in message) {
      if (message.control === 'end') indexes.delete(message.session);
      else indexes.get(message.session)?.reset();
      return;
    }
    const { session, version } = message;
    let index = indexes.get(session);
    if (!index) indexes.set(session, (index = new SpellBlockIndex()));
    let reply: SpellReply;
    try {
      const blocks = message.kind === 'markdown' ? markdownProse(md, message.source) : plainTextProse(md, message.source);
      reply = { session, version, blocks: index.refs(blocks) };
    } catch (error) {
      reply = { session, version, error: error instanceof Error ? error.message : String(error) };
    }
    port.postMessage(reply);
  });
}
