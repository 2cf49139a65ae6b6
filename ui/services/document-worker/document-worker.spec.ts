import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CountReply } from '../counts/counts-messages';
import type { SpellReply } from '../spell/spell-messages';
import { openService } from './document-services';
import { connectDocumentService, DOCUMENT_WORKER_FACTORY, ServiceChannel } from './document-worker';
import type { ServiceConnect } from './service-endpoint';

/** Runs the real services on this thread, on the ports the page sends, as the worker would. */
class InlineWorker extends EventTarget {
  terminated = false;
  readonly connects: string[] = [];

  postMessage(message: ServiceConnect): void {
    this.connects.push(message.connect);
    openService(message);
  }

  terminate(): void {
    this.terminated = true;
  }
}

function nextMessage<T>(channel: ServiceChannel): Promise<T> {
  return new Promise((resolve) => channel.addEventListener('message', (event) => resolve(event.data as T)));
}

describe('the document worker', () => {
  let workers: InlineWorker[];
  const open: ServiceChannel[] = [];
  const connect = (service: 'preview' | 'spell' | 'counts') => {
    const channel = connectDocumentService(service)!;
    open.push(channel);
    return channel;
  };

  beforeEach(() => {
    workers = [];
    // The test environment has no workers of its own: the factory below makes them.
    vi.stubGlobal('Worker', InlineWorker);
    vi.spyOn(DOCUMENT_WORKER_FACTORY, 'create').mockImplementation(() => {
      const worker = new InlineWorker();
      workers.push(worker);
      return worker as unknown as Worker;
    });
  });

  afterEach(() => {
    for (const channel of open.splice(0)) channel.terminate();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('serves every service from one worker, each answering on its own channel only', async () => {
    const counts = connect('counts');
    const spell = connect('spell');
    expect(workers).toHaveLength(1);
    expect(workers[0].connects).toEqual(['counts', 'spell']);

    const strays = vi.fn();
    counts.addEventListener('message', (event) => {
      if (!('document' in (event.data as object))) strays(event.data);
    });
    const counted = nextMessage<CountReply>(counts);
    const found = nextMessage<SpellReply>(spell);
    spell.postMessage({ session: 1, version: 3, source: '# Title\n\nSome prose here.\n', kind: 'markdown' });
    counts.postMessage({ id: 7, locale: 'en', text: 'two words', selection: null });

    expect(await counted).toEqual({ id: 7, document: { words: 2, chars: 9, lines: 1 }, selection: null });
    const reply = await found;
    expect(reply).toMatchObject({ session: 1, version: 3 });
    // The heading's marks stay as spaces, so the prose keeps its columns.
    expect('blocks' in reply && reply.blocks.map((b) => b.text)).toEqual(['  Title', 'Some prose here.']);
    expect(strays).not.toHaveBeenCalled();
  });

  it('counts by the default rules when the language tag is not one Intl takes', async () => {
    const counts = connect('counts');
    const counted = nextMessage<CountReply>(counts);
    counts.postMessage({ id: 1, locale: 'not a tag!', text: 'still three words', selection: 'three' });
    expect(await counted).toMatchObject({ document: { words: 3 }, selection: { words: 1 } });
  });

  it('tells every open channel when the worker fails', () => {
    const preview = connect('preview');
    const counts = connect('counts');
    const heard: string[] = [];
    preview.addEventListener('error', (event) => heard.push(`preview: ${event.message}`));
    counts.addEventListener('error', (event) => heard.push(`counts: ${event.message}`));
    workers[0].dispatchEvent(new ErrorEvent('error', { message: 'script failed to load' }));
    expect(heard).toEqual(['preview: script failed to load', 'counts: script failed to load']);
  });

  it('ends the worker with its last channel and starts a new one for the next', async () => {
    const preview = connect('preview');
    const counts = connect('counts');
    preview.terminate();
    expect(workers[0].terminated).toBe(false);
    counts.terminate();
    counts.terminate();
    expect(workers[0].terminated).toBe(true);

    const again = connect('counts');
    expect(workers).toHaveLength(2);
    const counted = nextMessage<CountReply>(again);
    again.postMessage({ id: 2, locale: 'en', text: 'one', selection: null });
    expect(await counted).toMatchObject({ id: 2, document: { words: 1 } });
    // A closed channel sends nothing, and its worker is not started again.
    counts.postMessage({ id: 3, locale: 'en', text: 'x', selection: null });
    expect(workers).toHaveLength(2);
  });
});
