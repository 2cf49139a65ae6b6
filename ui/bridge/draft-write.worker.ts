/// <reference lib="webworker" />
/**
 * Sends drafts to the native side from a thread of its own. A draft of a 2 MiB document costs the
 * page only the copy of the text into this worker; the JSON escaping and the request body, which
 * took tens of milliseconds on the page's thread, happen here, so they never delay a keystroke.
 * It posts to the same command endpoint the bridge script uses.
 */
import { DraftWriteReply, DraftWriteRequest, DRAFT_WRITE_URL } from './draft-write-messages';

addEventListener('message', async ({ data }: MessageEvent<DraftWriteRequest>) => {
  const { id, key, content, meta } = data;
  let reply: DraftWriteReply;
  try {
    const response = await fetch(DRAFT_WRITE_URL, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ key, content, meta }),
    });
    if (!response.ok) {
      throw await response.text();
    }
    reply = { id, ok: await response.json() };
  } catch (error) {
    reply = { id, error: typeof error === 'string' ? error : String((error as Error)?.message ?? error) };
  }
  postMessage(reply);
});
