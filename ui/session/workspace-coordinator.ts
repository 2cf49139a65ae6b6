import { Injectable, inject } from '@angular/core';
import { WindowService } from '../bridge/window-service';
import { LanguageSetting } from '../services/settings/languages';
import { SettingsStore } from '../services/settings/settings-store';
import { DraftInfo } from '../bridge/wire-records';
import { Autosave } from './autosave';
import { DocumentOperations } from './document-operations';
import { DraftKeeper } from './draft-keeper';
import { DraftRecovery } from './draft-recovery';
import { ExternalChanges } from './external-changes';
import { EntryOperations } from './entry-operations';
import { OPEN_FILE_FILTERS } from './file-types';
import { PastedImage, PastedImages } from './pasted-images';
import { FolderSession } from './folder-session';
import { rejectionMessage } from './describe-error';
import { SessionErrors } from './session-errors';
import { SessionGate, UnsavedAnswer } from './session-gate';
import { SessionPickers } from './session-pickers';
import { LiveTree } from './live-tree';
import { isSameOrInside } from './names';
import { SessionMemory } from './session-memory';
import { EditorStore, ViewPlace } from './editor-store';
import { WorkspaceStore } from './workspace-store';

/** A restored session drops a path that is gone quietly. */
const ignoreFailure = (): void => undefined;

/** Errors that mean a remembered path is gone, so it leaves the recent lists. */
function isGone(message: string | null): boolean {
  return message !== null && (message.startsWith('resolveFailed') || message.startsWith('notFound'));
}

/** The path does not resolve: it names nothing, or nothing we may reach. */
function isMissing(message: string): boolean {
  return message.startsWith('resolveFailed');
}

/** The path exists but is not a regular file: opening it as a file says so, and it may be a folder. */
function isNoFile(message: string | null): boolean {
  return message !== null && message.startsWith('notFound');
}

/** Reloads the page; a seam so tests can watch it. */
export const pageReload = { reload: (): void => location.reload() };

/** How a file or a folder is picked, loaded, and forgotten once it is gone. */
interface Opener {
  pick(): Promise<string | null>;
  load(path: string): Promise<string | null>;
  forget(path: string): void;
}

/**
 * The one way the editing session changes, for the pages and the menu. Each operation passes the
 * session's rules (one exclusive operation at a time, the unsaved-changes prompt before leaving a
 * dirty document) and hands the work to the documents, the folder session or the entry operations.
 */
@Injectable({ providedIn: 'root' })
export class WorkspaceCoordinator {
  private readonly gate = inject(SessionGate);
  private readonly workspace = inject(WorkspaceStore);
  private readonly documents = inject(DocumentOperations);
  private readonly folder = inject(FolderSession);
  private readonly entries = inject(EntryOperations);
  private readonly errors = inject(SessionErrors);
  private readonly settings = inject(SettingsStore);
  private readonly pickers = inject(SessionPickers);
  private readonly window = inject(WindowService);
  private readonly editor = inject(EditorStore);
  private readonly external = inject(ExternalChanges);
  private readonly drafts = inject(DraftKeeper);
  private readonly recovery = inject(DraftRecovery);
  private readonly memory = inject(SessionMemory);
  private readonly autosave = inject(Autosave);
  private readonly images = inject(PastedImages);

  private readonly openers: Readonly<Record<'file' | 'folder', Opener>> = {
    file: {
      pick: () => this.pickers.pickFile(OPEN_FILE_FILTERS),
      load: (path) => this.documents.openSingleFile(path),
      forget: (path) => this.settings.removeRecentFile(path),
    },
    folder: {
      pick: () => this.pickers.pickFolder(),
      load: (path) => this.folder.open(path),
      forget: (path) => this.settings.removeRecentFolder(path),
    },
  };

  readonly unsavedPrompt = this.gate.unsavedPrompt;
  readonly deletePrompt = this.entries.deletePrompt;
  readonly transitioning = this.gate.transitioning;
  readonly overwritePrompt = this.external.overwritePrompt;
  readonly diskConflict = this.external.conflict;
  readonly diskNotice = this.external.notice;
  readonly draftOffers = this.recovery.offers;

  constructor() {
    inject(LiveTree);
    this.autosave.install(() => this.save('autosave'));
  }

  // ---- error text ----

  describeError(rejection: unknown): string {
    return this.errors.describe(rejection);
  }

  dismissError(): void {
    this.errors.dismiss();
  }

  // ---- documents and folders ----

  /** An empty document has nothing to preview: from Preview view it opens in split view, with its editor. */
  newDocument(): Promise<void> {
    return this.gate.runAfterLeaving(async () => {
      await this.documents.startUntitled();
      if (this.workspace.hasDocument() && this.settings.viewMode() === 'preview') this.settings.setViewMode('split');
    });
  }

  openFile(): Promise<void> {
    return this.open(this.openers.file);
  }

  openRecentFile(path: string): Promise<void> {
    return this.open(this.openers.file, path);
  }

  openFolder(): Promise<void> {
    return this.open(this.openers.folder);
  }

  openRecentFolder(path: string): Promise<void> {
    return this.open(this.openers.folder, path);
  }

  /**
   * A path the system asked to open (at launch or later). A folder opens as a folder session,
   * anything else as a single file; a path that names nothing is reported by its name.
   */
  openRequestedPath(path: string): Promise<void> {
    return this.gate.runAfterLeaving(async () => {
      const failure = await this.documents.openSingleFile(path, (err) => this.reportRequestFailure(path, err));
      if (isNoFile(failure)) {
        await this.folder.open(path, (err) => this.reportRequestFailure(path, err));
      } else if (failure !== null && isMissing(failure)) {
        this.settings.removeRecentFile(path);
      }
    });
  }

  async selectTreeFile(path: string): Promise<void> {
    if (path === this.workspace.activePath()) {
      return;
    }
    await this.gate.runAfterLeaving(async () => {
      await this.documents.openTreeFile(path);
    });
  }

  /**
   * Opens a file of the folder (after the unsaved question, unless it is the open document) and,
   * when `place` is given, puts the editor there: a search result's match, selected.
   */
  async openAt(path: string, place?: ViewPlace): Promise<boolean> {
    let opened = path === this.workspace.activePath();
    if (!opened) {
      await this.gate.runAfterLeaving(async () => {
        opened = (await this.documents.openTreeFile(path)) === null;
      });
    }
    if (opened && place && path === this.workspace.activePath()) this.editor.placeView(place);
    return opened;
  }

  /**
   * A Markdown file a link of a single document leads to, opened as a single document in its
   * turn; yields the failure's message (nothing is reported), or null.
   */
  async openLinkedDocument(path: string): Promise<string | null> {
    let failure: string | null = 'cancelled';
    await this.gate.runAfterLeaving(async () => {
      failure = await this.documents.openSingleFile(path, () => undefined);
    });
    return failure;
  }

  save(reason: 'save' | 'autosave' = 'save'): Promise<boolean> {
    return this.gate.runExclusive(() => this.documents.save(reason), false);
  }

  saveAs(): Promise<boolean> {
    return this.gate.runExclusive(() => this.documents.saveAs(), false);
  }

  /** A picture that can be kept beside the document if pasted or dropped into it. */
  acceptsImage(image: Pick<PastedImage, 'name' | 'type'>): boolean {
    // Only prose links pictures; a data file takes a pasted picture as the editor would.
    return (this.workspace.isUntitled() || this.workspace.supportsPreview()) && this.images.accepts(image);
  }

  /**
   * Keeps a pasted or dropped picture beside the document and answers the Markdown that links it.
   * An untitled document has no folder yet: it is saved first, and when the user cancels that,
   * nothing is kept and null comes back.
   */
  async pasteImage(image: PastedImage): Promise<string | null> {
    if (!this.acceptsImage(image)) return null;
    if (this.workspace.isUntitled() && !(await this.saveAs())) return null;
    const path = this.images.documentPath();
    return path === null ? null : this.images.store(image, path);
  }

  /** At most one document is open, so this is Save. */
  saveAll(): Promise<boolean> {
    return this.save();
  }

  closeDocument(): Promise<void> {
    return this.gate.runAfterLeaving(() => this.documents.close());
  }

  closeFolder(): Promise<void> {
    return this.gate.runAfterLeaving(() => this.folder.close());
  }

  quitApplication(): Promise<void> {
    return this.gate.runAfterLeaving(async () => {
      await this.leaveForGood();
      await this.window.quitApp();
    });
  }

  /**
   * Restarts into an installed update once the active document may be left; `relaunch` replaces
   * the process. A cancelled question keeps the application running.
   */
  restartApplication(relaunch: () => Promise<void>): Promise<void> {
    return this.gate.runAfterLeaving(async () => {
      await this.leaveForGood();
      await relaunch();
    });
  }

  async changeLanguage(language: LanguageSetting): Promise<void> {
    if (language === this.settings.language()) {
      return;
    }
    await this.gate.runAfterLeaving(async () => {
      await this.folder.clearNative();
      await this.settings.setLanguage(language);
      pageReload.reload();
    });
  }

  handleWindowCloseRequest(): Promise<boolean> {
    return this.gate.runExclusive(async () => {
      if (!(await this.gate.canLeaveActiveDocument())) {
        return false;
      }
      await this.leaveForGood();
      return true;
    }, false);
  }

  // ---- the file on disk ----

  /** "Reload" on the bar: the disk's version replaces the edits, once the user agreed to drop them. */
  reloadFromDisk(): Promise<void> {
    return this.gate.runAfterLeaving(() => this.external.reloadDropping());
  }

  /** "Keep my version" on the bar. */
  keepMyVersion(): Promise<void> {
    return this.external.keepMine();
  }

  resolveOverwrite(overwrite: boolean): void {
    this.external.resolveOverwrite(overwrite);
  }

  // ---- session restore and drafts ----

  /**
   * At start: reopens the last session's folder or file, its document and view, when the setting
   * asks for it; a path that is gone is dropped without a word. Then offers the drafts a crash left.
   */
  async restoreSession(): Promise<void> {
    await this.recovery.load();
    const place = this.settings.lastSession();
    if (this.settings.restoreSession() && place !== null && !this.workspace.hasWorkspace()) {
      await this.gate.runExclusive(async () => {
        if (place.folder !== null && (await this.folder.open(place.folder, ignoreFailure)) !== null) {
          return;
        }
        if (place.file === null) {
          return;
        }
        const failure =
          place.folder !== null
            ? await this.documents.openTreeFile(place.file, true)
            : await this.documents.openSingleFile(place.file, ignoreFailure);
        if (failure === null && this.workspace.activeKind() === 'text') {
          this.editor.placeView(place);
        }
      }, undefined);
    }
    this.memory.started();
  }

  /** "Restore": the draft opens as unsaved edits of its file, or as Untitled when it had none or it is gone. */
  restoreDraft(info: DraftInfo): Promise<void> {
    return this.gate.runAfterLeaving(async () => {
      const draft = await this.recovery.take(info);
      if (draft === null) {
        return;
      }
      const path = draft.meta?.path ?? null;
      let opened = false;
      if (path !== null) {
        const root = this.workspace.rootPath();
        const failure =
          root !== null && isSameOrInside(path, root)
            ? await this.documents.openTreeFile(path, true)
            : await this.documents.openSingleFile(path, ignoreFailure);
        opened = failure === null && this.workspace.activePath() === path;
      }
      if (!opened) {
        await this.documents.startUntitled();
      }
      this.editor.setContent(draft.content);
      this.documents.restoredFromDraft();
      this.drafts.adopt(draft.key);
    });
  }

  discardDraft(info: DraftInfo): Promise<void> {
    return this.recovery.discard(info);
  }

  /** The window lost focus. */
  windowBlurred(): void {
    this.memory.flush();
    this.autosave.blurred();
  }

  /** The user agreed to leave the document for good: its draft goes, the place is kept for next time. */
  private async leaveForGood(): Promise<void> {
    this.memory.flush();
    await this.drafts.discard();
  }

  resolveUnsavedPrompt(answer: UnsavedAnswer): void {
    this.gate.resolveUnsavedPrompt(answer);
  }

  // ---- sidebar ----

  refreshTree(): Promise<void> {
    return this.folder.refresh();
  }

  createFile(name: string): Promise<boolean> {
    return this.gate.runExclusive(() => this.entries.create('file', name), false);
  }

  createFolder(name: string): Promise<boolean> {
    return this.gate.runExclusive(() => this.entries.create('folder', name), false);
  }

  renameEntry(path: string, isDir: boolean, newName: string): Promise<boolean> {
    return this.gate.runExclusive(() => this.entries.rename(path, isDir, newName), false);
  }

  copyEntry(path: string, isDir: boolean): void {
    this.entries.copy(path, isDir);
  }

  cutEntry(path: string, isDir: boolean): void {
    this.entries.cut(path, isDir);
  }

  pasteInto(folder: string): Promise<boolean> {
    return this.gate.runExclusive(() => this.entries.paste(folder), false);
  }

  copyAbsolutePath(path: string): Promise<void> {
    return this.entries.copyAbsolutePath(path);
  }

  requestDelete(path: string, isDir: boolean): void {
    this.entries.requestDelete(path, isDir);
  }

  cancelDelete(): void {
    this.entries.cancelDelete();
  }

  async confirmDelete(): Promise<void> {
    const prompt = this.entries.takeDeletePrompt();
    if (prompt === null) {
      return;
    }
    await this.gate.runExclusive(() => this.entries.delete(prompt), undefined);
  }

  /**
   * An open request's failure. Opening as a file finds a folder (or anything else that is not a
   * regular file) with "notFound", which is not the user's error: the folder attempt follows, and
   * if that fails too the path is named as neither. A path that does not resolve is named with the
   * system's reason.
   */
  private reportRequestFailure(path: string, rejection: unknown): void {
    const message = rejectionMessage(rejection);
    if (isNoFile(message)) {
      return;
    }
    if (isMissing(message)) {
      const colon = message.indexOf(': ');
      const detail = colon < 0 ? '' : message.slice(colon + 2);
      this.errors.reportKey('errors.openPathFailed', { path, detail });
    } else if (message.startsWith('notAFolder')) {
      this.errors.reportKey('errors.notFileOrFolder', { path });
    } else {
      this.errors.report(rejection);
    }
  }

  /** Opens a recent path, or one the user picks; a recent path that is gone leaves its list. */
  private open(opener: Opener, recent?: string): Promise<void> {
    return this.gate.runAfterLeaving(async () => {
      const path = recent ?? (await opener.pick());
      if (path === null) {
        return;
      }
      const failure = await opener.load(path);
      if (recent !== undefined && isGone(failure)) {
        opener.forget(path);
      }
    });
  }
}
