/** A fake disk behind the session fixture: files with content and time, a folder watch the test fires, drafts. */
import { TestBed } from '@angular/core/testing';
import { WatchEvent } from '../../bridge/wire-records';
import { flush } from '../../testing/fake-native-bridge';
import { WATCH_BATCH_MS } from '../disk-watch';
import { Setup } from './session-fixture';

export interface FakeDisk {
  readonly files: Map<string, { content: string; mtimeMs: number }>;
  readonly drafts: Map<string, { content: string; meta: unknown }>;
  /** Changes a file the way another program would, without telling the watch. */
  write(path: string, content: string): void;
  /** Streams one change on the live watch, then lets the batch be delivered and handled. */
  notify(kind: WatchEvent['kind'], ...paths: string[]): Promise<void>;
  /** The arguments of every watch_start. */
  readonly watches: Record<string, unknown>[];
}

export function fakeDisk(s: Setup, initial: Record<string, string> = {}): FakeDisk {
  let clock = 1000;
  const files = new Map(Object.entries(initial).map(([path, content]) => [path, { content, mtimeMs: clock++ }]));
  const drafts = new Map<string, { content: string; meta: unknown }>();
  const watches: Record<string, unknown>[] = [];
  const read = (path: string) => {
    const f = files.get(path);
    if (f === undefined) throw 'notFound';
    return f.content;
  };
  s.fake
    .on('watch_start', (a) => {
      watches.push(a);
      return watches.length;
    })
    .on('watch_stop', () => null)
    .on('stat_file', (a) => {
      const content = read(a['path'] as string);
      return { mtimeMs: files.get(a['path'] as string)!.mtimeMs, size: content.length, hash: `h(${content})` };
    })
    .on('open_file', (a) => ({ path: a['path'], content: read(a['path'] as string) }))
    .on('read_file', (a) => read(a['path'] as string))
    .on('write_file', (a) => void files.set(a['path'] as string, { content: a['content'] as string, mtimeMs: clock++ }))
    .on('drafts:write', (a) => {
      drafts.set(a['key'] as string, { content: a['content'] as string, meta: a['meta'] });
      return { key: a['key'] };
    })
    .on('drafts:remove', (a) => drafts.delete(a['key'] as string))
    .on('drafts:list', () => ({ drafts: [], corrupt: [] }));
  return {
    files,
    drafts,
    watches,
    write(path, content) {
      files.set(path, { content, mtimeMs: clock++ });
    },
    async notify(kind, ...paths) {
      TestBed.tick();
      await flush();
      const live = watches.at(-1)?.['onEvent'] as { onmessage: (e: WatchEvent) => void } | undefined;
      live?.onmessage({ kind, paths });
      await new Promise((resolve) => setTimeout(resolve, WATCH_BATCH_MS + 20));
      await flush();
      await flush();
    },
  };
}
