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
