import { Injectable, inject } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { UnlistenFn } from '../../bridge/ipc';
import { NativeBridge } from '../../bridge/native-bridge';
import {
  ENABLED_RULES,
  MenuDescription,
  MenuEnabledState,
  MenuHandlers,
  NOTHING_OPEN,
  buildMenu,
} from './menu-model';

/** The shell's event for an activated menu item; the payload names the item. */
export const MENU_EVENT = 'ruvo://menu';

const EMPTY_MENU: MenuDescription = { items: [] };

/**
 * The native application menu of the desktop app: built from translated texts and the recent
 * lists, installed through the window shell, with the document items' enabled state kept in step
 * with the workspace. Does nothing in browser mode.
 */
@Injectable({ providedIn: 'root' })
export class MenuBarService {
  private readonly bridge = inject(NativeBridge);
  private readonly translate = inject(TranslateService);

  /** Bumped by every build and by disposal; only the newest build may install its menu. */
  private installVersion = 0;
  private appliedMenu: MenuDescription | null = null;
  private itemRefs: readonly string[] = [];
  private lastEnabledState: MenuEnabledState = NOTHING_OPEN;
  private actions: ReadonlyMap<string, () => void> = new Map();
  private listening: Promise<UnlistenFn> | null = null;

  /** Builds the menu in `language` and installs it in place of the current one. */
  async install(
    handlers: MenuHandlers,
    recentFiles: readonly string[],
    recentFolders: readonly string[],
    language: string,
  ): Promise<void> {
    if (!this.bridge.isDesktop) {
      return;
    }
    const version = ++this.installVersion;
    const state = this.lastEnabledState;
    try {
      const text = (key: string) => String(this.translate.instant(key, undefined, language));
      const english = (key: string) => String(this.translate.instant(key, undefined, 'en'));
      const built = buildMenu(text, recentFiles, recentFolders, handlers, state, english);
      await this.listenForActivations();
      if (version !== this.installVersion) {
        return;
      }
      await this.bridge.invoke('menu:set_app_menu', { menu: built.menu });
      if (version !== this.installVersion) {
        // A newer build or a disposal was issued meanwhile; the shell applies it after this one.
        return;
      }
      this.actions = built.actions;
      this.itemRefs = [...ENABLED_RULES.keys()];
      // Replacing the application menu drops the previous one; there is nothing else to remove.
      this.appliedMenu = built.menu;
    } catch (err) {
      console.warn('ruvo: failed to install the menu', err);
      return;
    }
    if (this.lastEnabledState !== state) {
      await this.applyEnabled(this.lastEnabledState);
    }
  }

  /** Records the state and, once a menu is installed, applies it to the document items. */
  async syncEnabled(state: MenuEnabledState): Promise<void> {
    this.lastEnabledState = state;
    if (this.bridge.isDesktop && this.appliedMenu) {
      await this.applyEnabled(state);
    }
  }

  /** Abandons any build under way and removes the installed menu. */
  dispose(): void {
    this.installVersion++;
    this.actions = new Map();
    this.itemRefs = [];
    if (this.appliedMenu) {
      this.appliedMenu = null;
      void this.bridge.invoke('menu:set_app_menu', { menu: EMPTY_MENU }).catch(() => undefined);
    }
    const listening = this.listening;
    this.listening = null;
    void listening?.then((unlisten) => unlisten()).catch(() => undefined);
  }

  private listenForActivations(): Promise<UnlistenFn> {
    this.listening ??= this.bridge
      .listen<{ id: string } | null>(MENU_EVENT, (payload) => {
        if (payload) {
          this.actions.get(payload.id)?.();
        }
      })
      .catch((err: unknown) => {
        this.listening = null;
        throw err;
      });
    return this.listening;
  }

  private async applyEnabled(state: MenuEnabledState): Promise<void> {
    try {
      await Promise.all(
        this.itemRefs.map((id) =>
          this.bridge.invoke('menu:set_enabled', { id, enabled: ENABLED_RULES.get(id)!(state) }),
        ),
      );
    } catch (err) {
      console.warn('ruvo: failed to sync menu enabled state', err);
    }
  }
}
