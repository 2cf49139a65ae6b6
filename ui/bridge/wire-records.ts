/** A node of the folder tree as the native core lists it. */
export interface FileNode {
  readonly name: string;
  readonly path: string;
  readonly isDir: boolean;
  readonly children: readonly FileNode[];
}

export interface OpenedFolder {
  readonly root: string;
  readonly tree: FileNode[];
}

export interface OpenedFile {
  readonly path: string;
  readonly content: string;
}
