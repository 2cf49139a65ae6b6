import { ChangeDetectionStrategy, Component, computed, inject, input, signal } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { ChevronsDownUp, FilePlus, FolderPlus, LucideAngularModule, RefreshCw, Search } from 'lucide-angular';
import type { FileNode } from '../bridge/wire-records';
import { parentDirWithin } from '../session/names';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { WorkspaceStore } from '../session/workspace-store';
import { EntryRequest, FileTreeComponent, NodeMenuRequest, RenameRequest } from './file-tree.component';
import { CreateMode } from './tree-rows';
import { SearchPanelComponent } from './search-panel.component';
import { SidebarPanel } from '../session/sidebar-panel';
import { MenuKeysDirective } from '../services/keyboard/menu-keys.directive';

export const NODE_MENU_WIDTH = 208;

/** Keeps the node menu inside the window: it is placed at the pointer unless that would cut it off. */
export function placeNodeMenu(x: number, y: number, windowWidth: number, windowHeight: number): { x: number; y: number } {
  return {
    x: Math.max(0, Math.min(x, windowWidth - 216)),
    y: Math.max(0, Math.min(y, windowHeight - 264)),
  };
}

/** The folder heading with its buttons, the tree, and the node context menu. */
@Component({
  selector: 'app-sidebar',
  imports: [TranslatePipe, LucideAngularModule, FileTreeComponent, SearchPanelComponent, MenuKeysDirective],
  templateUrl: './sidebar.component.html',
  host: {
    class: 'flex h-full min-h-0 flex-col border-r border-[var(--ruvo-border)] bg-[var(--ruvo-surface)]',
    '(document:click)': 'closeMenu()',
    '(document:keydown.escape)': 'closeMenu()',
  },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SidebarComponent {
  readonly dragging = input(false);

  protected readonly workspace = inject(WorkspaceStore);
  private readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly panel = inject(SidebarPanel);
  protected readonly icons = { ChevronsDownUp, FilePlus, FolderPlus, RefreshCw, Search };

  protected readonly createMode = signal<CreateMode | null>(null);
  protected readonly renamePath = signal<string | null>(null);
  protected readonly nodeMenu = signal<NodeMenuRequest | null>(null);

  protected readonly cutPath = computed(() => {
    const clip = this.workspace.clipboard();
    return clip?.mode === 'cut' ? clip.path : null;
  });
  protected readonly createInDir = computed(() => {
    const selected = this.workspace.selectedDir();
    return selected === this.workspace.rootPath() ? null : selected;
  });

  protected toggleSearch(): void {
    if (this.panel.view() === 'search') this.panel.showFiles();
    else this.panel.showSearch();
  }

  protected startCreate(mode: CreateMode): void {
    this.panel.showFiles();
    const selected = this.workspace.selectedDir();
    if (selected !== null) this.workspace.expandDir(selected);
    this.createMode.set(mode);
  }

  protected refresh(): void {
    void this.coordinator.refreshTree();
  }

  protected collapseAll(): void {
    this.createMode.set(null);
    this.workspace.collapseAllDirs();
  }

  protected onDirToggled(path: string): void {
    this.workspace.toggleDir(path);
    this.workspace.setSelectedDir(path);
  }

  protected onFileSelected(path: string): void {
    void this.coordinator.selectTreeFile(path);
  }

  protected onCreateConfirmed(name: string): void {
    const mode = this.createMode();
    this.createMode.set(null);
    if (mode === 'file') void this.coordinator.createFile(name);
    else if (mode === 'folder') void this.coordinator.createFolder(name);
  }

  protected onRenameConfirmed(request: RenameRequest): void {
    this.renamePath.set(null);
    void this.coordinator.renameEntry(request.path, request.isDir, request.name);
  }

  protected requestDelete(request: EntryRequest): void {
    this.coordinator.requestDelete(request.path, request.isDir);
  }

  protected onNodeMenuRequested(request: NodeMenuRequest): void {
    const place = placeNodeMenu(request.x, request.y, window.innerWidth, window.innerHeight);
    this.nodeMenu.set({ node: request.node, ...place });
  }

  protected closeMenu(): void {
    if (this.nodeMenu() !== null) this.nodeMenu.set(null);
  }

  /** Every item closes the menu first, then acts on its node. */
  protected act(action: 'rename' | 'copy' | 'cut' | 'paste' | 'copyPath' | 'delete', node: FileNode, event: Event): void {
    event.stopPropagation();
    this.nodeMenu.set(null);
    switch (action) {
      case 'rename':
        this.renamePath.set(node.path);
        break;
      case 'copy':
        this.coordinator.copyEntry(node.path, node.isDir);
        break;
      case 'cut':
        this.coordinator.cutEntry(node.path, node.isDir);
        break;
      case 'paste': {
        const root = this.workspace.rootPath() ?? '';
        void this.coordinator.pasteInto(node.isDir ? node.path : parentDirWithin(node.path, root));
        break;
      }
      case 'copyPath':
        void this.coordinator.copyAbsolutePath(node.path);
        break;
      case 'delete':
        this.coordinator.requestDelete(node.path, node.isDir);
        break;
    }
  }
}
