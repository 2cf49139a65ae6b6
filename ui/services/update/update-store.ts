import { Injectable, computed, inject, signal } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { MANAGED_ELSEWHERE, UpdateCheckResult, UpdateClient } from './update-client';

/**
 * `managed`: this installation is updated by the system's package manager, not by Ruvo.
 * `returned`: the update to `version` could not start, and `currentVersion` runs again.
 */
export type UpdatePhase =
  | 'checking'
  | 'available'
  | 'upToDate'
  | 'downloading'
  | 'installed'
  | 'managed'
  | 'returned'
  | 'error';

/** The text of a failure: an error's message, a plain text as it is, anything else empty. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) {
    return failure.message;
  }
  return typeof failure === 'string' ? failure : '';
}

/** The observable state of the update flow and the operations of the menu, start-up and dialog. */
@Injectable({ providedIn: 'root' })
export class UpdateStore {
  private readonly client = inject(UpdateClient);
  private readonly desktop = inject(NativeBridge).isDesktop;
  private readonly session = inject(WorkspaceCoordinator);

  private readonly _open = signal(false);
  private readonly _phase = signal<UpdatePhase>('checking');
  private readonly _version = signal<string | null>(null);
  private readonly _currentVersion = signal<string | null>(null);
  private readonly _notes = signal<string | null>(null);
  private readonly _downloaded = signal(0);
  private readonly _total = signal<number | null>(null);
  private readonly _error = signal<string | null>(null);
  private readonly checking = signal(false);
  /** Settles once the start has been reported; the start-up check waits for it. */
  private started: Promise<void> = Promise.resolve();

  readonly open = this._open.asReadonly();
  readonly phase = this._phase.asReadonly();
  readonly version = this._version.asReadonly();
  readonly currentVersion = this._currentVersion.asReadonly();
  readonly notes = this._notes.asReadonly();
  readonly downloaded = this._downloaded.asReadonly();
  readonly total = this._total.asReadonly();
  readonly error = this._error.asReadonly();

  readonly progressPercent = computed(() => {
    const total = this._total();
    if (total === null || total <= 0) {
      return null;
    }
    return Math.min(100, Math.round((this._downloaded() / total) * 100));
  });
  /** An interactive check or a download is under way. */
  readonly busy = computed(() => this.checking() || this._phase() === 'downloading');

  /** The "Check for Updates…" menu item. */
  async checkInteractive(): Promise<void> {
    if (!this.desktop || this.busy()) {
      return;
    }
    this.reset();
    this._open.set(true);
    this._phase.set('checking');
    this.checking.set(true);
    try {
      const found = await this.client.check();
      if (found) {
        this.showAvailable(found);
      } else {
        this._phase.set('upToDate');
      }
    } catch (failure) {
      this.fail(failure);
    } finally {
      this.checking.set(false);
    }
  }

  /**
   * The page is on screen: reported once per page. A start that tries an update makes it final;
   * after a return to the previous version the dialog says so, once.
   */
  reportStarted(): Promise<void> {
    if (!this.desktop) {
      return this.started;
    }
    this.started = this.client.reportStarted().then(
      (notice) => {
        if (notice && !this._open()) {
          this.reset();
          this._open.set(true);
          this._phase.set('returned');
          this._version.set(notice.failed || null);
          this._currentVersion.set(notice.restored);
        }
      },
      (failure) => console.warn('ruvo: could not report the start', failure),
    );
    return this.started;
  }

  /** The silent check at start-up: the dialog opens only when there is something to install. */
  async checkOnStartup(): Promise<void> {
    // The notice of a return comes first; it closes before anything else is offered.
    await this.started;
    if (!this.desktop || this._open()) {
      return;
    }
    try {
      const found = await this.client.check();
      // The user may have opened the dialog meanwhile; their flow wins.
      if (found && !this._open() && !this.busy()) {
        this.reset();
        this._open.set(true);
        this.showAvailable(found);
      }
    } catch (failure) {
      // An installation the package manager updates has nothing to report at start-up.
      if (failureText(failure) !== MANAGED_ELSEWHERE) {
        console.warn('ruvo: startup update check failed', failure);
      }
    }
  }

  /** The dialog's "Download and Install". */
  async download(): Promise<void> {
    if (this._phase() !== 'available') {
      return;
    }
    this._phase.set('downloading');
    this._downloaded.set(0);
    this._total.set(null);
    try {
      await this.client.downloadAndInstall(({ downloaded, total }) => {
        this._downloaded.set(downloaded);
        this._total.set(total);
      });
      this._phase.set('installed');
    } catch (failure) {
      this.fail(failure);
      await this.client.clear();
    }
  }

  /**
   * The dialog's "Restart Now". Unsaved changes are asked about first, as for any other way of
   * leaving the document; a cancel keeps the application running and the dialog as it is. On
   * success the process is replaced and the page goes away.
   */
  async restart(): Promise<void> {
    if (this._phase() !== 'installed') {
      return;
    }
    await this.session.restartApplication(async () => {
      try {
        await this.client.relaunch();
      } catch (failure) {
        this.fail(failure);
      }
    });
  }

  /** "Later" and "Close": never while a download runs. The phase stays until the next check. */
  dismiss(): void {
    if (this._phase() === 'downloading') {
      return;
    }
    this._open.set(false);
    void this.client.clear();
  }

  private showAvailable(found: UpdateCheckResult): void {
    this._phase.set('available');
    this._version.set(found.version);
    this._currentVersion.set(found.currentVersion);
    this._notes.set(found.notes);
  }

  private fail(failure: unknown): void {
    const text = failureText(failure);
    if (text === MANAGED_ELSEWHERE) {
      this._phase.set('managed');
      return;
    }
    this._phase.set('error');
    this._error.set(text);
  }

  private reset(): void {
    this._open.set(false);
    this._phase.set('checking');
    this._version.set(null);
    this._currentVersion.set(null);
    this._notes.set(null);
    this._downloaded.set(0);
    this._total.set(null);
    this._error.set(null);
  }
}
