import { ChangeDetectionStrategy, Component, computed, DestroyRef, effect, ElementRef, inject, input, output, signal, untracked } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import type { FileNode } from '../bridge/wire-records';
import { TREE_GLYPH_STYLE } from './tree-glyphs';
import { TreeNameInputComponent } from './tree-name-input.component';
import { buildTreeRows, CreateMode, TreeRow } from './tree-rows';

export interface NodeMenuRequest {
  node: FileNode;
  x: number;
  y: number;
}

/** Row height in pixels; the tree's geometry rests on it. */
export const ROW_HEIGHT = 24;
/** Up to this many rows everything is drawn; beyond it only the rows near the view are. */
export const VIRTUAL_FROM = 400;
/** Rows drawn beyond each edge of the view, so Tab and scrolling always find a row in place. */
const OVERSCAN = 30;

/** The rows to draw for a scroll position, and the space left for the rows that are not drawn. */
export function visibleWindow(count: number, scrollTop: number, viewHeight: number): { first: number; last: number } {
  if (count <= VIRTUAL_FROM) return { first: 0, last: count };
  const first = Math.max(0, Math.floor(scrollTop / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(count, Math.ceil((scrollTop + Math.max(viewHeight, 800)) / ROW_HEIGHT) + OVERSCAN);
  return { first: Math.min(first, last), last };
}

/**
 * The scroll position that shows row `index` whole in a view `viewHeight` pixels high, or null
 * when it is in view already.
 */
export function scrollToReveal(index: number, scrollTop: number, viewHeight: number): number | null {
  const top = index * ROW_HEIGHT;
  const bottom = top + ROW_HEIGHT;
  if (top < scrollTop) return top;
  if (bottom > scrollTop + viewHeight) return Math.max(0, bottom - viewHeight);
  return null;
}

export interface RenameRequest {
  path: string;
  isDir: boolean;
  name: string;
}

/** A pure view of the folder tree: rows are buttons; every change goes out as an event. */
@Component({
  selector: 'app-file-tree',
  imports: [TranslatePipe, TreeNameInputComponent],
  templateUrl: './file-tree.component.html',
  styleUrl: './file-tree.component.css',
  host: { class: 'block', role: 'tree', '[style]': 'glyphs', '(scroll)': 'onScroll()' },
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

  private readonly host: ElementRef<HTMLElement> = inject(ElementRef);
  private readonly scrollTop = signal(0);
  private readonly viewHeight = signal(0);

  /** A large expanded folder draws only the rows near the view; spacers keep the scroll height. */
  protected readonly window = computed(() => {
    const rows = this.rows();
    const { first, last } = visibleWindow(rows.length, this.scrollTop(), this.viewHeight());
    return {
      rows: first === 0 && last === rows.length ? rows : rows.slice(first, last),
      before: first * ROW_HEIGHT,
      after: (rows.length - last) * ROW_HEIGHT,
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
  }

  private reveal(index: number): void {
    const element = this.host.nativeElement;
    const target = scrollToReveal(index, element.scrollTop, element.clientHeight);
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
}
