import { ChangeDetectionStrategy, Component, computed, input, output } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import type { FileNode } from '../session/file-node';
import { TREE_GLYPH_STYLE } from './tree-glyphs';
import { TreeNameInputComponent } from './tree-name-input.component';
import { buildTreeRows, CreateMode, TreeRow } from './tree-rows';

export interface NodeMenuRequest {
  node: FileNode;
  x: number;
  y: number;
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
  host: { class: 'block', role: 'tree', '[style]': 'glyphs' },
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
