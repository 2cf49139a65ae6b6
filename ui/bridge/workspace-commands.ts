import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { FileNode, Fingerprint, OpenedFile, OpenedFolder, VersionReason } from './wire-records';

/** One method per workspace command of the native core. */
@Injectable({ providedIn: 'root' })
export class WorkspaceCommands {
  private readonly bridge = inject(NativeBridge);

  setRootDir(path: string): Promise<OpenedFolder> {
    return this.bridge.invoke('set_root_dir', { path });
  }

  listTree(): Promise<FileNode[]> {
    return this.bridge.invoke('list_tree');
  }

  /** One folder of the tree: its own entries (subfolders without children), or its whole subtree. */
  listFolder(path: string, recursive = false): Promise<FileNode[]> {
    return this.bridge.invoke('list_folder', { path, recursive });
  }

  statFile(path: string): Promise<Fingerprint> {
    return this.bridge.invoke('stat_file', { path });
  }

  openFile(path: string): Promise<OpenedFile> {
    return this.bridge.invoke('open_file', { path });
  }

  openFileBinary(path: string): Promise<string> {
    return this.bridge.invoke('open_file_binary', { path });
  }

  readFile(path: string): Promise<string> {
    return this.bridge.invoke('read_file', { path });
  }

  readFileBinary(path: string): Promise<ArrayBuffer> {
    return this.bridge.invoke('read_file_binary', { path });
  }

  /** `reason` tells the local history what made the version this write replaces. */
  writeFile(path: string, content: string, reason: VersionReason = 'save'): Promise<void> {
    return this.bridge.invoke('write_file', { path, content, reason });
  }

  saveFileAs(path: string, content: string, reason: VersionReason = 'saveAs'): Promise<string> {
    return this.bridge.invoke('save_file_as', { path, content, reason });
  }

  /** Writes an exported page where the user picked; the document and the scope stay as they are. */
  exportHtml(path: string, content: string): Promise<string> {
    return this.bridge.invoke('export_html', { path, content });
  }

  createFile(path: string): Promise<string> {
    return this.bridge.invoke('create_file', { path });
  }

  /** Writes a new picture from its bytes; refuses with "alreadyExists" rather than replace a file. */
  createImageFile(path: string, data: string): Promise<string> {
    return this.bridge.invoke('create_image_file', { path, data });
  }

  createDir(path: string): Promise<void> {
    return this.bridge.invoke('create_dir', { path });
  }

  moveEntry(from: string, to: string): Promise<string> {
    return this.bridge.invoke('move_entry', { from, to });
  }

  copyEntry(from: string, to: string): Promise<void> {
    return this.bridge.invoke('copy_entry', { from, to });
  }

  deleteEntry(path: string): Promise<void> {
    return this.bridge.invoke('delete_entry', { path });
  }

  closeFile(): Promise<void> {
    return this.bridge.invoke('close_file');
  }

  clearWorkspace(): Promise<void> {
    return this.bridge.invoke('clear_workspace');
  }

  takePendingOpenPaths(): Promise<string[]> {
    return this.bridge.invoke('take_pending_open_paths');
  }

  quitApp(): Promise<void> {
    return this.bridge.invoke('quit_app');
  }
}
