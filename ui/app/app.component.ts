import { ChangeDetectionStrategy, Component, DestroyRef, OnInit, afterNextRender, effect, inject } from '@angular/core';
import { Router, RouterOutlet } from '@angular/router';
import { NativeBridge } from '../bridge/native-bridge';
import { UnlistenFn } from '../bridge/ipc';
import { SystemOpenService } from '../bridge/system-open.service';
import { WindowService } from '../bridge/window-service';
import { DeleteDialogComponent } from '../services/dialogs/delete-dialog.component';
import { ErrorToastComponent } from '../services/dialogs/error-toast.component';
import { LocalHistoryDialogComponent } from '../services/dialogs/local-history-dialog.component';
import { SettingsDialogComponent } from '../services/dialogs/settings-dialog.component';
import { OverwriteDialogComponent } from '../services/dialogs/overwrite-dialog.component';
import { UnsavedDialogComponent } from '../services/dialogs/unsaved-dialog.component';
import { UpdateDialogComponent } from '../services/dialogs/update-dialog.component';
import { ShortcutsDialogComponent } from '../services/dialogs/shortcuts-dialog.component';
import { DocumentOutput } from '../services/export/document-output';
import { wireMenuBar } from '../services/menu/menu-bar-wiring';
import { SettingsStore } from '../services/settings/settings-store';
import { UpdateStore } from '../services/update/update-store';
import { releaseLaunchScreen } from './launch-screen';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { WorkspaceStore } from '../session/workspace-store';
import { browserShortcut } from './browser-shortcuts';
import { CompositionGuard } from './composition-guard';
import { DraftRecoveryBarComponent } from './draft-recovery-bar.component';
import { targetPage } from './page-sync';

/**
 * The window's root: the page outlet, the dialogs and the error toast, the document-wide keyboard
 * and context-menu handling, and, in the desktop app, the close guard and open requests.
 */
@Component({
  selector: 'app-root',
  imports: [
    RouterOutlet,
    DraftRecoveryBarComponent,
    OverwriteDialogComponent,
    UnsavedDialogComponent,
    DeleteDialogComponent,
    SettingsDialogComponent,
    UpdateDialogComponent,
    LocalHistoryDialogComponent,
    ShortcutsDialogComponent,
    ErrorToastComponent,
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'flex h-full flex-col',
    '(document:contextmenu)': 'onContextMenu($event)',
    '(window:blur)': 'onWindowBlur()',
  },
  template: `
    <app-draft-recovery-bar />
    <div class="flex min-h-0 flex-1 flex-col">
      <router-outlet />
    </div>
    <!-- The dialogs and the toast draw nothing at start, so their code loads once the page is idle. -->
    @defer (on idle) {
      <app-unsaved-dialog />
      <app-overwrite-dialog />
      <app-delete-dialog />
      <app-settings-dialog />
      <app-update-dialog />
      @if (localHistory) {
        <app-local-history-dialog />
      }
      <app-shortcuts-dialog />
      @if (workspace.error() !== null) {
        <app-error-toast />
      }
    }
  `,
})
export class AppComponent implements OnInit {
  protected readonly workspace = inject(WorkspaceStore);
  private readonly coordinator = inject(WorkspaceCoordinator);
  private readonly bridge = inject(NativeBridge);
  /** Browser mode keeps no local history. */
  protected readonly localHistory = this.bridge.isDesktop;
  private readonly window = inject(WindowService);
  private readonly systemOpen = inject(SystemOpenService);
  private readonly router = inject(Router);
  private readonly settings = inject(SettingsStore);
  private readonly updates = inject(UpdateStore);
  private readonly output = inject(DocumentOutput);
  private readonly composition = new CompositionGuard();
  private readonly removers: UnlistenFn[] = [];
  private destroyed = false;

  constructor() {
    wireMenuBar();
    // The window shows the page: what confirms the first start of an installed update.
    afterNextRender(() => void this.updates.reportStarted());
    this.listenToKeys();
    effect(() => {
      const target = targetPage(this.workspace.hasWorkspace(), this.workspace.hasDocument());
      if (this.router.url !== target) {
        void this.router.navigateByUrl(target);
      }
    });
    inject(DestroyRef).onDestroy(() => {
      this.destroyed = true;
      this.removers.splice(0).forEach((remove) => remove());
    });
  }

  ngOnInit(): void {
    if (this.bridge.isDesktop) {
      void this.installDesktopHooks();
    }
  }

  /**
   * Every key passes the document's listener. A template listener would mark the page for change
   * detection on each one, and the check would run before the frame that draws the key; plain
   * listeners leave the page alone unless a shortcut changes something.
   */
  private listenToKeys(): void {
    const keyDown = (event: KeyboardEvent) => this.onKeyDown(event);
    const start = () => this.composition.compositionStart();
    const end = () => this.composition.compositionEnd();
    document.addEventListener('keydown', keyDown);
    document.addEventListener('compositionstart', start);
    document.addEventListener('compositionend', end);
    this.removers.push(() => {
      document.removeEventListener('keydown', keyDown);
      document.removeEventListener('compositionstart', start);
      document.removeEventListener('compositionend', end);
    });
  }

  private onKeyDown(event: KeyboardEvent): void {
    if (!this.composition.admit(event) || this.bridge.isDesktop) {
      return;
    }
    const action = browserShortcut(event, this.coordinator, this.settings, this.output);
    if (action) {
      event.preventDefault();
      void action();
    }
  }

  protected onWindowBlur(): void {
    if (this.bridge.isDesktop) {
      this.coordinator.windowBlurred();
    }
  }

  protected onContextMenu(event: Event): void {
    if (this.bridge.isDesktop) {
      event.preventDefault();
    }
  }

  /**
   * In order: the close guard, the last session and the drafts a crash left, then the open
   * requests (a path sent at launch replaces the restored session), then the update check.
   */
  private async installDesktopHooks(): Promise<void> {
    // The opens of the paths named at launch, until they have all been asked for.
    let atLaunch: Promise<void>[] | null = [];
    try {
      this.keep(await this.window.installCloseGuard(() => this.coordinator.handleWindowCloseRequest()));
      await this.coordinator.restoreSession();
      this.keep(
        await this.systemOpen.install((path) => {
          const opened = this.coordinator.openRequestedPath(path);
          atLaunch?.push(opened);
        }),
      );
    } catch (err) {
      console.warn('ruvo: failed to install window hooks', err);
    }
    // No document came of the launch (it could not be opened): the page under the shell's first
    // screen is the one to see. With a document, the editor page lets it go (FirstScreen).
    void Promise.allSettled(atLaunch).then(() => {
      if (!this.workspace.hasDocument()) releaseLaunchScreen();
    });
    atLaunch = null;
    if (this.settings.checkUpdatesEnabled() && !this.destroyed) {
      void this.updates.checkOnStartup();
    }
  }

  /** Keeps a remover, or runs it at once when the component went away meanwhile. */
  private keep(remove: UnlistenFn): void {
    if (this.destroyed) {
      remove();
    } else {
      this.removers.push(remove);
    }
  }
}
