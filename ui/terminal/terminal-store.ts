import { Injectable, computed, inject, signal } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../bridge/native-bridge';
import { SystemClipboard } from '../bridge/system-clipboard';
import { TerminalCommands } from '../bridge/terminal-commands';
import { HomeFolder } from '../bridge/home-folder';
import { WorkspaceStore } from '../session/workspace-store';
import { SettingsStore } from '../services/settings/settings-store';
import { parentDir } from '../session/names';
import { SessionHost, TerminalSession } from './terminal-session';

/**
 * The terminal panel's sessions and whether the panel shows, for the whole page: hiding the panel
 * (or leaving the workspace page) keeps every session, and a quit ends them in the native core.
 * Desktop only; in browser mode the panel and its command do not exist.
 */
@Injectable({ providedIn: 'root' })
export class TerminalStore {
  private readonly bridge = inject(NativeBridge);
  private readonly commands = inject(TerminalCommands);
  private readonly clipboard = inject(SystemClipboard);
  private readonly translate = inject(TranslateService);
  private readonly workspace = inject(WorkspaceStore);
  private readonly settings = inject(SettingsStore);
  private readonly home = inject(HomeFolder);

  private readonly _visible = signal(false);
  private readonly _sessions = signal<readonly TerminalSession[]>([]);
  private readonly _active = signal<TerminalSession | null>(null);
  /** A tab whose command still runs, waiting for the user to confirm its closing. */
  private readonly _closing = signal<TerminalSession | null>(null);
  /** Asks the panel to put the keyboard in the active terminal once it is drawn. */
  readonly focusRequest = signal(0);

  readonly available = this.bridge.isDesktop;
  readonly visible = this._visible.asReadonly();
  readonly sessions = this._sessions.asReadonly();
  readonly active = this._active.asReadonly();
  readonly closing = this._closing.asReadonly();
  /** The panel was opened once: from then on it stays in the page, hidden or shown. */
  readonly opened = computed(() => this._sessions().length > 0 || this._visible());

  readonly host: SessionHost = {
    commands: this.commands,
    text: (key, params) => String(this.translate.instant(key, params)),
    copy: (text) => void this.clipboard.writeText(text).catch(() => undefined),
    onFocusChange: (focused) => void this.commands.routeControlKeys(focused).catch(() => undefined),
  };

  constructor() {
    if (this.available) void this.endLeftSessions();
  }

  /** View > Terminal: shows the panel (with a first session) and focuses it, or hides it. */
  toggle(): void {
    if (!this.available) return;
    if (this._visible()) {
      this.hide();
      return;
    }
    this._visible.set(true);
    if (this._sessions().length === 0) this.newSession();
    this.focusRequest.update((n) => n + 1);
  }

  hide(): void {
    this._visible.set(false);
    // The terminal loses the keyboard with its panel.
    void this.commands.routeControlKeys(false).catch(() => undefined);
  }

  newSession(): TerminalSession {
    const session = new TerminalSession(this.host, this.startFolder(), this.settings.terminalIntegration());
    this._sessions.update((list) => [...list, session]);
    this._active.set(session);
    this.focusRequest.update((n) => n + 1);
    return session;
  }

  activate(session: TerminalSession): void {
    this._active.set(session);
    this.focusRequest.update((n) => n + 1);
  }

  /** Closes a tab; one whose command still runs asks first. */
  requestClose(session: TerminalSession): void {
    if (session.busy()) {
      this._closing.set(session);
      return;
    }
    void this.close(session);
  }

  resolveClose(confirmed: boolean): void {
    const session = this._closing();
    this._closing.set(null);
    if (session && confirmed) void this.close(session);
    else this.focusRequest.update((n) => n + 1);
  }

  private async close(session: TerminalSession): Promise<void> {
    const list = this._sessions();
    const at = list.indexOf(session);
    const rest = list.filter((s) => s !== session);
    this._sessions.set(rest);
    if (this._active() === session) this._active.set(rest[Math.min(at, rest.length - 1)] ?? null);
    if (rest.length === 0) this.hide();
    else this.focusRequest.update((n) => n + 1);
    await session.close();
  }

  /**
   * Ends the sessions an earlier page left in the native core (a change of language reloads the
   * page): nothing can reach them any more, and their shells would run on until Ruvo quits. Asked
   * before this page can start one of its own: the native core answers the calls in order.
   */
  private async endLeftSessions(): Promise<void> {
    const left = await this.commands.list().catch(() => []);
    await Promise.all(left.map((session) => this.commands.kill(session.id).catch(() => undefined)));
  }

  /** The open folder, else the single document's folder, else the home folder. */
  private startFolder(): string | null {
    const root = this.workspace.rootPath();
    if (root) return root;
    const path = this.workspace.activePath();
    return path ? parentDir(path) : this.home.path();
  }
}
