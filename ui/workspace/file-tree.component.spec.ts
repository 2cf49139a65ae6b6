import { TestBed } from '@angular/core/testing';
import type { FileNode } from '../bridge/wire-records';
import { flush } from '../testing/fake-native-bridge';
import { provideEnglishTexts } from '../testing/i18n-testing';
import { FileTreeComponent, ROW_HEIGHT, scrollToReveal } from './file-tree.component';

const file = (path: string): FileNode => ({ name: path.split('/').pop()!, path, isDir: false, children: [] });

/** 600 files at the top, then the folder /r/zz with one file: far more rows than are drawn. */
const LONG_TREE: FileNode[] = [
  ...Array.from({ length: 600 }, (_, i) => file(`/r/f${String(i).padStart(3, '0')}.md`)),
  { name: 'zz', path: '/r/zz', isDir: true, children: [file('/r/zz/last.md')] },
];
const VIEW_HEIGHT = 480;

describe('scrollToReveal', () => {
  it.each([
    { index: 10, top: 0, expected: null },
    { index: 19, top: 0, expected: null },
    { index: 20, top: 0, expected: 21 * ROW_HEIGHT - VIEW_HEIGHT },
    { index: 0, top: 5000, expected: 0 },
    { index: 300, top: 300 * ROW_HEIGHT + 1, expected: 300 * ROW_HEIGHT },
  ])('row $index with the view at $top', ({ index, top, expected }) => {
    expect(scrollToReveal(index, top, VIEW_HEIGHT)).toBe(expected);
  });
});

describe('FileTreeComponent in a long tree', () => {
  beforeEach(() => {
    if (typeof ResizeObserver === 'undefined') {
      vi.stubGlobal('ResizeObserver', class { observe(): void {} disconnect(): void {} });
    }
  });
  afterEach(() => vi.unstubAllGlobals());

  it('brings the new-entry row into view and focuses its input', async () => {
    const cases = [
      { createInDir: null, scrolledTo: 590 * ROW_HEIGHT, expectedTop: 0 },
      { createInDir: '/r/zz', scrolledTo: 0, expectedTop: 602 * ROW_HEIGHT - VIEW_HEIGHT },
    ];
    for (const c of cases) {
      TestBed.resetTestingModule();
      TestBed.configureTestingModule({ providers: [provideEnglishTexts()] });
      const fixture = TestBed.createComponent(FileTreeComponent);
      const host = fixture.nativeElement as HTMLElement;
      document.body.appendChild(host);
      Object.defineProperty(host, 'clientHeight', { value: VIEW_HEIGHT });
      fixture.componentRef.setInput('tree', LONG_TREE);
      fixture.componentRef.setInput('expandedDirs', new Set(['/r/zz']));
      fixture.detectChanges();
      host.scrollTop = c.scrolledTo;
      host.dispatchEvent(new Event('scroll'));
      fixture.detectChanges();

      fixture.componentRef.setInput('createInDir', c.createInDir);
      fixture.componentRef.setInput('createMode', 'file');
      fixture.detectChanges();
      await flush();
      fixture.detectChanges();
      await fixture.whenStable();

      const input = host.querySelector('app-tree-name-input input');
      expect([c.createInDir, host.scrollTop, input !== null]).toEqual([c.createInDir, c.expectedTop, true]);
      expect(document.activeElement).toBe(input);
      fixture.destroy();
      host.remove();
    }
  });
});

describe('FileTreeComponent for the keyboard', () => {
  const dir = (path: string, children: FileNode[]): FileNode => ({ name: path.split('/').pop()!, path, isDir: true, children });
  // /r: docs/ (deep/ (x.md), guide.md), a.md
  const TREE = [dir('/r/docs', [dir('/r/docs/deep', [file('/r/docs/deep/x.md')]), file('/r/docs/guide.md')]), file('/r/a.md')];

  beforeEach(() => {
    if (typeof ResizeObserver === 'undefined') {
      vi.stubGlobal('ResizeObserver', class { observe(): void {} disconnect(): void {} });
    }
  });
  afterEach(() => vi.unstubAllGlobals());

  async function setup(expanded: string[], activePath: string | null = null) {
    TestBed.configureTestingModule({ providers: [provideEnglishTexts()] });
    const fixture = TestBed.createComponent(FileTreeComponent);
    const host = fixture.nativeElement as HTMLElement;
    document.body.appendChild(host);
    const events: string[] = [];
    const tree = fixture.componentInstance;
    tree.dirToggled.subscribe((path) => events.push(`toggle ${path}`));
    tree.fileSelected.subscribe((path) => events.push(`open ${path}`));
    tree.renameRequested.subscribe((path) => events.push(`rename ${path}`));
    tree.deleteRequested.subscribe((r) => events.push(`delete ${r.path} ${r.isDir}`));
    tree.nodeMenuRequested.subscribe((r) => events.push(`menu ${r.node.path}`));
    fixture.componentRef.setInput('tree', TREE);
    fixture.componentRef.setInput('expandedDirs', new Set(expanded));
    fixture.componentRef.setInput('activePath', activePath);
    const render = async () => {
      fixture.detectChanges();
      await fixture.whenStable();
      await flush();
      fixture.detectChanges();
    };
    await render();
    const rows = () => [...host.querySelectorAll<HTMLElement>('[role="treeitem"]')];
    const row = (path: string) => rows().find((r) => r.dataset['path'] === path)!;
    const focused = () => (document.activeElement as HTMLElement | null)?.dataset['path'] ?? null;
    const press = async (key: string, init: KeyboardEventInit = {}) => {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
      document.activeElement!.dispatchEvent(event);
      await render();
      return event;
    };
    return { fixture, host, rows, row, focused, press, events, render, done: () => (fixture.destroy(), host.remove()) };
  }

  it('announces level, place among siblings, open state and selection, with one Tab stop', async () => {
    const t = await setup(['/r/docs'], '/r/docs/guide.md');
    const described = t.rows().map((r) => [
      r.dataset['path'],
      r.getAttribute('aria-level'),
      `${r.getAttribute('aria-posinset')}/${r.getAttribute('aria-setsize')}`,
      r.getAttribute('aria-expanded'),
      r.getAttribute('aria-selected'),
      r.tabIndex,
    ]);
    expect(described).toEqual([
      ['/r/docs', '1', '1/2', 'true', 'false', -1],
      ['/r/docs/deep', '2', '1/2', 'false', 'false', -1],
      ['/r/docs/guide.md', '2', '2/2', null, 'true', 0],
      ['/r/a.md', '1', '2/2', null, 'false', -1],
    ]);
    t.done();
  });

  it('moves with the arrows, Home and End, opens and closes folders, and hands F2, Delete and Shift+F10 out', async () => {
    const t = await setup(['/r/docs']);
    t.row('/r/docs').focus();
    const steps: { key: string; init?: KeyboardEventInit; focus: string; event?: string }[] = [
      { key: 'ArrowDown', focus: '/r/docs/deep' },
      // A closed folder opens; the next Right goes to its first child (the tree is redrawn open below).
      { key: 'ArrowRight', focus: '/r/docs/deep', event: 'toggle /r/docs/deep' },
      { key: 'ArrowDown', focus: '/r/docs/guide.md' },
      { key: 'ArrowLeft', focus: '/r/docs' },
      // An open folder closes on Left.
      { key: 'ArrowLeft', focus: '/r/docs', event: 'toggle /r/docs' },
      { key: 'End', focus: '/r/a.md' },
      { key: 'ArrowDown', focus: '/r/a.md' },
      { key: 'Home', focus: '/r/docs' },
      { key: 'ArrowUp', focus: '/r/docs' },
      { key: 'F2', focus: '/r/docs', event: 'rename /r/docs' },
      { key: 'Delete', focus: '/r/docs', event: 'delete /r/docs true' },
      { key: 'F10', init: { shiftKey: true }, focus: '/r/docs', event: 'menu /r/docs' },
      { key: 'ContextMenu', focus: '/r/docs', event: 'menu /r/docs' },
    ];
    for (const step of steps) {
      t.events.length = 0;
      const event = await t.press(step.key, step.init);
      expect([step.key, t.focused(), t.events]).toEqual([step.key, step.focus, step.event ? [step.event] : []]);
      if (step.event) expect(event.defaultPrevented).toBe(true);
    }
    t.done();
  });

  it('goes to the first child of an open folder on Right and keeps that row as the Tab stop', async () => {
    const t = await setup(['/r/docs', '/r/docs/deep']);
    t.row('/r/docs/deep').focus();
    await t.press('ArrowRight');
    expect(t.focused()).toBe('/r/docs/deep/x.md');
    expect(t.rows().filter((r) => r.tabIndex === 0).map((r) => r.dataset['path'])).toEqual(['/r/docs/deep/x.md']);
    t.done();
  });

  it('keeps a row being renamed in the tree, its field labelled, and gives the row the focus back on Escape', async () => {
    const t = await setup([]);
    t.row('/r/a.md').focus();
    t.fixture.componentRef.setInput('renamePath', '/r/a.md');
    await t.render();
    const editing = t.rows().find((r) => r.querySelector('input'))!;
    expect([editing.getAttribute('aria-level'), editing.getAttribute('aria-posinset'), editing.getAttribute('aria-label')]).toEqual(['1', '2', 'a.md']);
    const field = editing.querySelector('input')!;
    expect([document.activeElement, field.getAttribute('aria-label')]).toEqual([field, 'Rename']);
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    t.fixture.componentRef.setInput('renamePath', null);
    await t.render();
    expect(t.focused()).toBe('/r/a.md');
    t.done();
  });
});
