import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { SettingsStore } from '../services/settings/settings-store';
import { browserShortcut } from './browser-shortcuts';
import { CompositionGuard, KeyPress } from './composition-guard';

const key = (k: string, extra: Partial<KeyPress> = {}): KeyPress => ({ key: k, isComposing: false, keyCode: 0, ...extra });

describe('composition check', () => {
  type Step = 'start' | 'end' | KeyPress;
  it.each<[string, Step[], boolean[]]>([
    ['plain keys pass', [key('s'), key('s')], [true, true]],
    ['keys while composing are held back', ['start', key('s'), key('Enter')], [false, false]],
    ['an event flagged as composing is held back', [key('s', { isComposing: true })], [false]],
    ['key code 229 is held back', [key('Process', { keyCode: 229 })], [false]],
    ['the first key after a composition without Enter is swallowed', ['start', key('a'), 'end', key('s'), key('s')], [false, false, true]],
    ['a composition committed with Enter swallows nothing after it', ['start', key('Enter'), 'end', key('s')], [false, true]],
    ['a new composition clears a pending guard', ['start', 'end', 'start', key('Enter'), 'end', key('s')], [false, true]],
  ])('%s', (_, steps, admitted) => {
    const guard = new CompositionGuard();
    const results: boolean[] = [];
    for (const step of steps) {
      if (step === 'start') guard.compositionStart();
      else if (step === 'end') guard.compositionEnd();
      else results.push(guard.admit(step));
    }
    expect(results).toEqual(admitted);
  });
});

describe('browser shortcuts', () => {
  const calls: string[] = [];
  const coordinator = new Proxy({}, {
    get: (_, name: string) => async () => void calls.push(name),
  }) as unknown as WorkspaceCoordinator;
  const settings = new Proxy({}, {
    get: (_, name: string) => (...args: unknown[]) => void calls.push(args.length ? `${name}(${args.join()})` : name),
  }) as unknown as SettingsStore;
  let printable = true;
  const output = {
    canRender: () => printable,
    print: async () => void calls.push('print'),
    exportHtml: async () => void calls.push('exportHtml'),
  };

  it.each([
    [{ key: 's', ctrlKey: true }, 'save'],
    [{ key: 'S', ctrlKey: true, shiftKey: true }, 'saveAs'],
    [{ key: 's', metaKey: true }, 'save'],
    [{ key: 'n', ctrlKey: true }, 'newDocument'],
    [{ key: 'N', metaKey: true, shiftKey: true }, 'newDocument'],
    [{ key: 'o', ctrlKey: true }, 'openFile'],
    [{ key: 'O', ctrlKey: true, shiftKey: true }, 'openFolder'],
    [{ key: '1', ctrlKey: true }, 'setViewMode(editor)'],
    [{ key: '2', ctrlKey: true }, 'setViewMode(split)'],
    [{ key: '3', ctrlKey: true }, 'setViewMode(preview)'],
    [{ key: 'L', ctrlKey: true, shiftKey: true }, 'toggleSidebar'],
    // Ctrl+B is bold, the code editor's own key.
    [{ key: 'b', ctrlKey: true }, null],
    [{ key: 'l', ctrlKey: true }, null],
    [{ key: '=', ctrlKey: true }, 'zoomBy(0.1)'],
    [{ key: '+', ctrlKey: true, shiftKey: true }, 'zoomBy(0.1)'],
    [{ key: '-', ctrlKey: true }, 'zoomBy(-0.1)'],
    [{ key: '0', ctrlKey: true }, 'resetZoom'],
    [{ key: ',', ctrlKey: true }, 'openDialog'],
    [{ key: 'p', ctrlKey: true }, 'print'],
    [{ key: 'P', ctrlKey: true, shiftKey: true }, null],
    [{ key: 'E', ctrlKey: true, shiftKey: true }, 'exportHtml'],
    [{ key: 'e', ctrlKey: true }, null],
    [{ key: 'f', ctrlKey: true }, null],
    [{ key: 'h', ctrlKey: true }, null],
    [{ key: 's' }, null],
    [{ key: 'x', ctrlKey: true }, null],
  ])('%o runs %s', async (press, expected) => {
    calls.length = 0;
    const action = browserShortcut({ metaKey: false, ctrlKey: false, shiftKey: false, ...press }, coordinator, settings, output);
    if (expected === null) {
      expect(action).toBeNull();
      return;
    }
    await action!();
    expect(calls).toEqual([expected]);
  });

  it('leaves Ctrl+P to the browser when there is nothing rendered to print', () => {
    printable = false;
    expect(browserShortcut({ key: 'p', ctrlKey: true, metaKey: false, shiftKey: false }, coordinator, settings, output)).toBeNull();
    printable = true;
  });
});
