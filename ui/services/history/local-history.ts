import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import { HistoryCommands } from '../../bridge/history-commands';
import { NativeBridge } from '../../bridge/native-bridge';
import { SystemClipboard } from '../../bridge/system-clipboard';
import { Version, VersionInfo } from '../../bridge/wire-records';
import { EditorStore } from '../../session/editor-store';
import { SessionErrors } from '../../session/session-errors';
import { WorkspaceStore } from '../../session/workspace-store';
import { SettingsStore } from '../settings/settings-store';

/** How the chosen version is shown against the current text. */
export type DiffLayout = 'sideBySide' | 'inline';

/**
 * The Local History panel of the current document: its kept versions, newest first, the one
 * chosen to compare with the editor's text, and what can be done with it. Keeps the native side's
 * settings in step with the user's, and tells the user once when a version could not be kept.
 * Desktop only: browser mode keeps no history.
 */
@Injectable({ providedIn: 'root' })
export class LocalHistory {
  private readonly bridge = inject(NativeBridge);
  private readonly history = inject(HistoryCommands);
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly settings = inject(SettingsStore);
  private readonly errors = inject(SessionErrors);
  private readonly clipboard = inject(SystemClipboard);

  private readonly _path = signal<string | null>(null);
  private readonly _versions = signal<readonly VersionInfo[]>([]);
  private readonly _loading = signal(false);
  private readonly _chosen = signal<Version | null>(null);
  private readonly _layout = signal<DiffLayout>('sideBySide');
  private readonly _copied = signal(false);
  /**
   * Count the panel's listings and reads apart, so an answer for a document no longer shown, or
   * one a later request overtook, is dropped, while a read never drops a listing's answer.
   */
  private listings = 0;
  private reads = 0;

  readonly available = this.bridge.isDesktop;
  /** The document whose history is shown; null while the panel is closed. */
  readonly path = this._path.asReadonly();
  readonly isOpen = computed(() => this._path() !== null);
  readonly versions = this._versions.asReadonly();
  readonly loading = this._loading.asReadonly();
  readonly chosen = this._chosen.asReadonly();
  readonly layout = this._layout.asReadonly();
  readonly copied = this._copied.asReadonly();
  /** A named text document is open: it has a history to show. */
  readonly canShow = computed(
    () => this.available && this.workspace.activeKind() === 'text' && this.workspace.activePath() !== null,
  );

  constructor() {
    if (!this.available) {
      return;
    }
    effect(() => {
      const wanted = this.settings.localHistory();
      if (!this.settings.initialized()) {
        return;
      }
      untracked(() => {
        void this.history.configure(wanted).catch((err: unknown) => console.warn('ruvo: failed to configure the local history', err));
      });
    });
    void this.history
      .onFailure(({ error }) => this.errors.reportKey('errors.historyFailed', { detail: error }))
      .catch(() => undefined);
    // Another document in the editor closes the panel: what it showed belongs to the old one.
    effect(() => {
      const path = this.workspace.activePath();
      untracked(() => {
        if (this._path() !== null && path !== this._path()) this.close();
      });
    });
  }

  async open(): Promise<void> {
    const path = this.workspace.activePath();
    if (!this.canShow() || path === null) {
      return;
    }
    this._path.set(path);
    this._chosen.set(null);
    await this.refresh();
  }

  close(): void {
    this.listings++;
    this.reads++;
    this._path.set(null);
    this._versions.set([]);
    this._chosen.set(null);
    this._loading.set(false);
  }

  setLayout(layout: DiffLayout): void {
    this._layout.set(layout);
  }

  async choose(info: VersionInfo): Promise<void> {
    const path = this._path();
    if (path === null) return;
    const serial = ++this.reads;
    try {
      const version = await this.history.read(path, info.id);
      if (serial === this.reads) this._chosen.set(version);
    } catch (err) {
      if (serial === this.reads) this.errors.report(err);
    }
  }

  /** The chosen version's text replaces the editor's as one undoable edit; nothing is written. */
  restore(): void {
    const version = this._chosen();
    if (version === null || this.workspace.activePath() !== this._path()) return;
    this.editor.sync();
    this.editor.setContent(version.content);
    this.close();
  }

  async copy(): Promise<void> {
    const version = this._chosen();
    if (version === null) return;
    try {
      await this.clipboard.writeText(version.content);
      this._copied.set(true);
      setTimeout(() => this._copied.set(false), 1200);
    } catch (err) {
      this.errors.report(err);
    }
  }

  async remove(info: VersionInfo): Promise<void> {
    const path = this._path();
    if (path === null) return;
    try {
      await this.history.remove(path, info.id);
      if (this._chosen()?.id === info.id) this._chosen.set(null);
    } catch (err) {
      this.errors.report(err);
    }
    await this.refresh();
  }

  private async refresh(): Promise<void> {
    const path = this._path();
    if (path === null) return;
    const serial = ++this.listings;
    this._loading.set(true);
    try {
      const listing = await this.history.list(path);
      if (serial !== this.listings) return;
      this._versions.set(listing.versions);
      if (listing.corrupt.length > 0) {
        this.errors.reportKey('errors.historySkipped', { count: listing.corrupt.length, reason: listing.corrupt[0].reason });
      }
    } catch (err) {
      if (serial === this.listings) this.errors.report(err);
    } finally {
      if (serial === this.listings) this._loading.set(false);
    }
  }
}
