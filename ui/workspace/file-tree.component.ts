import {
  afterEveryRender,
  ChangeDetectionStrategy,
  Component,
  computed,
  DestroyRef,
  effect,
  ElementRef,
  inject,
  input,
  output,
  signal,
  untracked,
} from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import type { FileNode } from '../bridge/wire-records';
import { focusedElement } from '../services/keyboard/focusables';
import { normalizeEntryName, parentDir } from '../session/names';
import { SettingsStore } from '../services/settings/settings-store';
import { TREE_GLYPH_STYLE } from './tree-glyphs';
import { TreeNameInputComponent } from './tree-name-input.component';
import { buildTreeRows, CreateMode, TreeRow } from './tree-rows';

export interface NodeMenuRequest {
  node: FileNode;
  x: number;
  y: number;
}

/** Row height in pixels at zoom 1; the tree's geometry rests on it (times the zoom). */
export const ROW_HEIGHT = 24;
/** Up to this many rows everything is drawn; beyond it only the rows near the view are. */
export const VIRTUAL_FROM = 400;
/** Rows drawn beyond each edge of the view, so Tab and scrolling always find a row in place. */
const OVERSCAN = 30;

/** The rows to draw for a scroll position, and the space left for the rows that are not drawn. */
export function visibleWindow(
  count: number,
  scrollTop: number,
  viewHeight: number,
  rowHeight = ROW_HEIGHT,
): { first: number; last: number } {
  if (count <= VIRTUAL_FROM) return { first: 0, last: count };
  const first = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scrollTop + Math.max(viewHeight, 800)) / rowHeight) + OVERSCAN);
  return { first: Math.min(first, last), last };
}

/**
 * The scroll position that shows row `index` whole in a view `viewHeight` pixels high, or null
 * when it is in view already.
 */
export function scrollToReveal(index: number, scrollTop: number, viewHeight: number, rowHeight = ROW_HEIGHT): number | null {
  const top = index * rowHeight;
  const bottom = top + rowHeight;
  if (top < scrollTop) return top;
  if (bottom > scrollTop + viewHeight) return Math.max(0, bottom - viewHeight);
  return null;
}

export interface RenameRequest {
  path: string;
  isDir: boolean;
  name: string;
}

export interface EntryRequest {
  path: string;
  isDir: boolean;
}

/** The row a key moves the focus to: an index into `rows`, or null to stay. */
export function rowForKey(rows: readonly TreeRow[], at: number, key: string): number | null {
  const row = rows[at];
  if (row === undefined) return null;
  switch (key) {
    case 'ArrowDown':
      return at < rows.length - 1 ? at + 1 : null;
    case 'ArrowUp':
      return at > 0 ? at - 1 : null;
    case 'Home':
      return 0;
    case 'End':
      return rows.length - 1;
    case 'ArrowRight':
      // An open folder's first child; opening a closed folder is the caller's.
      return row.kind === 'node' && row.expanded && rows[at + 1]?.parentPath === row.node.path ? at + 1 : null;
    case 'ArrowLeft': {
      if (row.parentPath === null) return null;
      const parent = rows.findIndex((r) => r.kind !== 'create' && r.node.path === row.parentPath);
      return parent >= 0 ? parent : null;
    }
    default:
      return null;
  }
}

function rowPath(row: TreeRow): string | null {
  return row.kind === 'create' ? null : row.node.path;
}

/**
 * A pure view of the folder tree; every change goes out as an event. It is one tree for the
 * keyboard: a single Tab stop (the row last focused, else the open document's, else the first),
 * Up, Down, Home and End move, Right opens a folder or goes to its first child, Left closes it or
 * goes to its parent, Enter and Space open, F2 renames, Delete asks to move the entry to the Trash,
 * and Shift+F10 or the Menu key open the row's menu. Rows announce their level, their place among
 * their siblings, whether they are open and whether they are selected (the open document's row,
 * else the selected folder's).
 */
@Component({
  selector: 'app-file-tree',
  imports: [TranslatePipe, TreeNameInputComponent],
  templateUrl: './file-tree.component.html',
  styleUrl: './file-tree.component.css',
  host: {
    class: 'block',
    role: 'tree',
    '[style]': 'glyphs',
    '(scroll)': 'onScroll()',
    '(keydown)': 'onKeyDown($event)',
    '(focusin)': 'onFocusIn($event)',
    '(document:focusin)': 'dropPendingFocus()',
    '(document:pointerdown)': 'dropPendingFocus()',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class FileTreeComponent {
  readonly tree = input.required<readonly FileNode[]>();
  readonly expandedDirs = input.required<ReadonlySet<string>>();
  readonly activePath = input<string | null>(null);
  readonly selectedDir = input<string | null>(null);
  readonly createMode = input<CreateMode | null>(null);
  readonly createInDir = input<string | null>(null);
  readonly renamePath = input<string | null>(null);
  readonly cutPath = input<string | null>(null);

  readonly fileSelected = output<string>();
  readonly dirToggled = output<string>();
  readonly createConfirmed = output<string>();
  readonly createCancelled = output<void>();
  readonly nodeMenuRequested = output<NodeMenuRequest>();
  readonly renameConfirmed = output<RenameRequest>();
  readonly renameCancelled = output<void>();
  /** F2 on a row. */
  readonly renameRequested = output<string>();
  /** Delete on a row. */
  readonly deleteRequested = output<EntryRequest>();

  protected readonly glyphs = TREE_GLYPH_STYLE;

  protected readonly rows = computed(() =>
    buildTreeRows({
      tree: this.tree(),
      expandedDirs: this.expandedDirs(),
      createMode: this.createMode(),
      createInDir: this.createInDir(),
      renamePath: this.renamePath(),
    }),
  );

  /** The row that had the focus last; it is the tree's Tab stop while it is drawn. */
  private readonly focusPath = signal<string | null>(null);
  /**
   * A row to focus once it is drawn (the next row of a long tree, a renamed entry back from its
   * input); dropped as soon as the focus or the pointer goes anywhere.
   */
  private pendingFocus: string | null = null;

  /** The one row Tab reaches. */
  protected readonly tabStop = computed(() => {
    const rows = this.window().rows;
    const paths = new Set(rows.map(rowPath));
    for (const wanted of [this.focusPath(), this.activePath(), this.selectedDir()]) {
      if (wanted !== null && paths.has(wanted)) return wanted;
    }
    return rows.map(rowPath).find((path) => path !== null) ?? null;
  });

  /** The row announced as selected. */
  protected readonly selectedPath = computed(() => {
    const active = this.activePath();
    const rows = this.rows();
    if (active !== null && rows.some((row) => rowPath(row) === active)) return active;
    return this.selectedDir();
  });

  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);
  private readonly settings = inject(SettingsStore);
  private readonly scrollTop = signal(0);
  private readonly viewHeight = signal(0);
  /** The rows grow with the text zoom (the stylesheet scales them by the page's `--ruvo-zoom`). */
  private readonly rowHeight = computed(() => ROW_HEIGHT * this.settings.zoom());

  /** A large expanded folder draws only the rows near the view; spacers keep the scroll height. */
  protected readonly window = computed(() => {
    const rows = this.rows();
    const height = this.rowHeight();
    const { first, last } = visibleWindow(rows.length, this.scrollTop(), this.viewHeight(), height);
    return {
      rows: first === 0 && last === rows.length ? rows : rows.slice(first, last),
      before: first * height,
      after: (rows.length - last) * height,
    };
  });

  constructor() {
    const observer = new ResizeObserver(() => this.viewHeight.set(this.host.nativeElement.clientHeight));
    observer.observe(this.host.nativeElement);
    inject(DestroyRef).onDestroy(() => observer.disconnect());
    // A name input (new entry, rename) focuses itself once it is drawn; in a long tree it is drawn
    // only near the view, so the view goes to it first.
    effect(() => {
      const index = this.rows().findIndex((row) => row.kind !== 'node');
      if (index >= 0) untracked(() => this.reveal(index));
    });
    afterEveryRender(() => {
      if (this.pendingFocus !== null) this.focusRow(this.pendingFocus);
    });
  }

  /** Focuses the row of `path` now if it is drawn, else once it is, unless the focus moved on. */
  private focusRow(path: string): void {
    const row = this.rowElement(path);
    if (row === null) {
      this.pendingFocus = path;
      return;
    }
    this.pendingFocus = null;
    const now = focusedElement();
    if (now === null || this.host.nativeElement.contains(now)) row.focus();
  }

  protected dropPendingFocus(): void {
    this.pendingFocus = null;
  }

  private rowElement(path: string): HTMLElement | null {
    return [...this.host.nativeElement.querySelectorAll<HTMLElement>('[role="treeitem"][data-path]')].find((row) => row.dataset['path'] === path) ?? null;
  }

  protected onFocusIn(event: FocusEvent): void {
    const row = (event.target as HTMLElement | null)?.closest<HTMLElement>('button[role="treeitem"][data-path]');
    if (row) this.focusPath.set(row.dataset['path'] ?? null);
  }

  protected onKeyDown(event: KeyboardEvent): void {
    const target = event.target as HTMLElement;
    // The name inputs keep their own keys.
    if (!target.matches('button[role="treeitem"]') || event.altKey || event.ctrlKey || event.metaKey) return;
    const rows = this.rows();
    const at = rows.findIndex((row) => rowPath(row) === target.dataset['path']);
    const row = rows[at];
    if (row === undefined || row.kind !== 'node') return;
    const { node } = row;
    if ((event.key === 'F10' && event.shiftKey) || event.key === 'ContextMenu') {
      event.preventDefault();
      const box = target.getBoundingClientRect();
      this.nodeMenuRequested.emit({ node, x: box.left + 16, y: box.bottom });
      return;
    }
    if (event.shiftKey) return;
    if (event.key === 'F2') {
      event.preventDefault();
      this.renameRequested.emit(node.path);
      return;
    }
    if (event.key === 'Delete') {
      event.preventDefault();
      this.deleteRequested.emit({ path: node.path, isDir: node.isDir });
      return;
    }
    if (node.isDir && ((event.key === 'ArrowRight' && !row.expanded) || (event.key === 'ArrowLeft' && row.expanded))) {
      event.preventDefault();
      this.dirToggled.emit(node.path);
      return;
    }
    if (!['ArrowDown', 'ArrowUp', 'Home', 'End', 'ArrowRight', 'ArrowLeft'].includes(event.key)) return;
    event.preventDefault();
    const next = rowForKey(rows, at, event.key);
    if (next === null) return;
    const path = rowPath(rows[next]);
    if (path === null) return;
    this.reveal(next);
    this.focusPath.set(path);
    this.focusRow(path);
  }

  private reveal(index: number): void {
    const element = this.host.nativeElement;
    const target = scrollToReveal(index, element.scrollTop, element.clientHeight, this.rowHeight());
    if (target === null) return;
    element.scrollTop = target;
    this.scrollTop.set(target);
  }

  protected onScroll(): void {
    this.scrollTop.set(this.host.nativeElement.scrollTop);
  }

  protected rowKey(row: TreeRow): string {
    return row.kind === 'create' ? '\u0000create' : `${row.kind}\u0000${row.node.path}`;
  }

  protected siblingNames(siblings: readonly FileNode[], except: FileNode | null): string[] {
    return siblings.filter((node) => node !== except).map((node) => node.name.toLowerCase());
  }

  protected onRowClick(node: FileNode): void {
    if (node.isDir) this.dirToggled.emit(node.path);
    else this.fileSelected.emit(node.path);
  }

  protected onContextMenu(event: MouseEvent, node: FileNode): void {
    event.preventDefault();
    event.stopPropagation();
    this.nodeMenuRequested.emit({ node, x: event.clientX, y: event.clientY });
  }

  protected onCreateConfirmed(name: string): void {
    if (this.createMode() === null) return;
    this.createConfirmed.emit(name);
  }

  protected onCreateCancelled(): void {
    this.returnFocus(this.focusPath());
    this.createCancelled.emit();
  }

  protected onRenameConfirmed(request: RenameRequest): void {
    const name = normalizeEntryName(request.name);
    this.returnFocus(name === null ? request.path : `${parentDir(request.path)}/${name}`);
    this.renameConfirmed.emit(request);
  }

  protected onRenameCancelled(path: string): void {
    this.returnFocus(path);
    this.renameCancelled.emit();
  }

  /** After a name input closes by its keys, the focus goes back to a row instead of nowhere. */
  private returnFocus(path: string | null): void {
    const target = path ?? this.tabStop();
    if (target === null) return;
    this.focusPath.set(target);
    this.focusRow(target);
  }
}
