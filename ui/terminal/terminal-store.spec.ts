import { TestBed } from '@angular/core/testing';
import { flush } from '../testing/fake-native-bridge';
import { setup } from '../session/testing/session-fixture';
import { TerminalStore } from './terminal-store';

describe('TerminalStore', () => {
  it('ends the sessions an earlier page left behind (a reload)', async () => {
    const s = await setup();
    s.fake.on('pty_list', () => [{ id: 3, shell: '/bin/bash' }, { id: 5, shell: '/bin/zsh' }]).on('pty_kill', () => null);
    TestBed.inject(TerminalStore);
    await flush();
    expect(s.fake.callsOf('pty_kill')).toEqual([{ id: 3 }, { id: 5 }]);
  });

  it('asks nothing of the native core in browser mode', async () => {
    const s = await setup({ desktop: false });
    TestBed.inject(TerminalStore);
    await flush();
    expect(s.fake.callsOf('pty_list')).toEqual([]);
  });
});
