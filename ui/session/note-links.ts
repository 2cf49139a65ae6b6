import { Injectable, inject, signal } from '@angular/core';
import { WebLinks, isWebLink } from '../bridge/web-links';
import { MARKDOWN_EXTENSIONS, fileExtension } from './file-types';
import { FileNode } from '../bridge/wire-records';
import { WorkspaceCoordinator } from './workspace-coordinator';
import { WorkspaceStore } from './workspace-store';
import { hasKnownExtension, parentDir } from './names';

/** How long the footer says that a link led nowhere. */
export const LINK_NOTICE_MS = 5000;

/** Where a link of a document leads. */
export type LinkTarget =
  | { readonly kind: 'web'; readonly url: string }
  | { readonly kind: 'fragment'; readonly fragment: string }
  | { readonly kind: 'file'; readonly path: string; readonly fragment: string }
  | { readonly kind: 'none' };

/**
 * Reads a link's address against the document it stands in (an absolute path): a web or mail
 * address, a `#fragment` of the document itself, a relative path to a file (with its fragment),
 * or nothing that may be followed (`file:`, `javascript:`, other schemes, absolute paths, a
 * malformed escape).
 */
export function linkTarget(href: string, documentPath: string | null): LinkTarget {
  const text = href.trim();
  if (text === '') return { kind: 'none' };
  if (text.startsWith('#')) return { kind: 'fragment', fragment: text.slice(1) };
  if (isWebLink(text)) return { kind: 'web', url: text };
  // Any other scheme ("file:", "javascript:", "data:", ...) and absolute or network paths are never followed.
  if (/^[a-z][a-z0-9+.-]*:/i.test(text) || text.startsWith('/') || text.startsWith('\\') || documentPath === null) {
    return { kind: 'none' };
  }
  const hash = text.indexOf('#');
  const beforeHash = hash < 0 ? text : text.slice(0, hash);
  const fragment = hash < 0 ? '' : text.slice(hash + 1);
  const query = beforeHash.indexOf('?');
  let relative = query < 0 ? beforeHash : beforeHash.slice(0, query);
  try {
    relative = decodeURIComponent(relative);
  } catch {
    return { kind: 'none' };
  }
  if (relative === '') return { kind: 'fragment', fragment };
  const parts = parentDir(documentPath).split('/');
  for (const part of relative.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length <= 1) return { kind: 'none' };
      parts.pop();
    } else {
      parts.push(part);
    }
  }
  return { kind: 'file', path: parts.join('/'), fragment };
}

function containsFile(nodes: readonly FileNode[], path: string): boolean {
  for (const node of nodes) {
    if (node.path === path && !node.isDir) return true;
    if (node.isDir && path.startsWith(node.path + '/') && containsFile(node.children, path)) return true;
  }
  return false;
}

/** A heading to bring to the top of the preview once the document a link led to is shown. */
export interface PendingFragment {
  readonly path: string;
  readonly fragment: string;
}

/**
 * Following links from the preview and the editor: a note of the folder opens in Ruvo (after the
 * unsaved question) and a `#heading` after it is brought to the top of its preview; in a single
 * document's session a Markdown file beside it opens as a single document in its turn; web and
 * mail addresses go to the desktop. A link that leads nowhere says so in the footer.
 */
@Injectable({ providedIn: 'root' })
export class NoteLinks {
  private readonly workspace = inject(WorkspaceStore);
  private readonly coordinator = inject(WorkspaceCoordinator);
  private readonly web = inject(WebLinks);

  private readonly _notice = signal<{ readonly key: string; readonly name: string } | null>(null);
  private readonly _pendingFragment = signal<PendingFragment | null>(null);
  /** What the footer says about the last link that led nowhere. */
  readonly notice = this._notice.asReadonly();
  readonly pendingFragment = this._pendingFragment.asReadonly();
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;

  /**
   * Follows a link the user clicked in the document at `from`. `showFragment` brings a heading of
   * the document on screen into view. Answers once the link is followed (or refused).
   */
  async follow(href: string, from: string | null, showFragment: (fragment: string) => void): Promise<void> {
    const target = linkTarget(href, from);
    switch (target.kind) {
      case 'fragment':
        if (target.fragment !== '') showFragment(target.fragment);
        return;
      case 'web':
        try {
          await this.web.open(target.url);
        } catch {
          this.say('links.openFailed', target.url);
        }
        return;
      case 'none':
        this.say('links.notFollowed', href);
        return;
      case 'file':
        return this.openFile(target.path, target.fragment, showFragment);
    }
  }

  /** The preview has scrolled to the heading it was waiting for (or will not find it). */
  fragmentShown(): void {
    this._pendingFragment.set(null);
  }

  private async openFile(path: string, fragment: string, showFragment: (fragment: string) => void): Promise<void> {
    if (path === this.workspace.activePath()) {
      if (fragment !== '') showFragment(fragment);
      return;
    }
    const name = path.slice(path.lastIndexOf('/') + 1);
    if (!hasKnownExtension(name)) {
      this.say('links.notFollowed', name);
      return;
    }
    const root = this.workspace.rootPath();
    if (root !== null) {
      if (!containsFile(this.workspace.tree(), path)) {
        this.say('links.missing', name);
        return;
      }
      if (fragment !== '') this._pendingFragment.set({ path, fragment });
      if (!(await this.coordinator.openAt(path))) this._pendingFragment.set(null);
      return;
    }
    // A document by itself may lead on to a Markdown file beside it, which becomes the document.
    if (!MARKDOWN_EXTENSIONS.includes(fileExtension(path))) {
      this.say('links.notFollowed', name);
      return;
    }
    if (fragment !== '') this._pendingFragment.set({ path, fragment });
    const failure = await this.coordinator.openLinkedDocument(path);
    if (failure !== null) {
      this._pendingFragment.set(null);
      if (failure !== 'cancelled') this.say('links.missing', name);
    }
  }

  private say(key: string, name: string): void {
    this._notice.set({ key, name });
    if (this.noticeTimer !== null) clearTimeout(this.noticeTimer);
    this.noticeTimer = setTimeout(() => {
      this.noticeTimer = null;
      this._notice.set(null);
    }, LINK_NOTICE_MS);
  }
}
