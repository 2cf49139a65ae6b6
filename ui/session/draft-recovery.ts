import { Injectable, inject, signal } from '@angular/core';
import { DraftCommands } from '../bridge/draft-commands';
import { NativeBridge } from '../bridge/native-bridge';
import { Draft, DraftInfo } from '../bridge/wire-records';
import { SessionErrors } from './session-errors';

/**
 * The drafts a crash left behind, offered back one by one at start. A corrupt draft never reaches
 * the editor: the native store moved it aside, and the user is told which one.
 */
@Injectable({ providedIn: 'root' })
export class DraftRecovery {
  private readonly drafts = inject(DraftCommands);
  private readonly bridge = inject(NativeBridge);
  private readonly errors = inject(SessionErrors);
  private readonly _offers = signal<readonly DraftInfo[]>([]);

  /** Newest first; the first is the one offered now. */
  readonly offers = this._offers.asReadonly();

  /** Lists what the last run left; called once at start, before this run writes any draft. */
  async load(): Promise<void> {
    if (!this.bridge.isDesktop) {
      return;
    }
    try {
      const listing = await this.drafts.list();
      this._offers.set(listing.drafts);
      for (const corrupt of listing.corrupt) {
        this.errors.report(`draftCorrupt: ${corrupt.movedTo || corrupt.key}`);
      }
    } catch (err) {
      console.warn('ruvo: failed to list drafts', err);
    }
  }

  /** The draft's text, or null (reported) when it turned out corrupt; it leaves the offers either way. */
  async take(info: DraftInfo): Promise<Draft | null> {
    this.withdraw(info.key);
    try {
      return await this.drafts.read(info.key);
    } catch (err) {
      this.errors.report(err);
      return null;
    }
  }

  async discard(info: DraftInfo): Promise<void> {
    this.withdraw(info.key);
    await this.drafts.remove(info.key).catch((err) => this.errors.report(err));
  }

  private withdraw(key: string): void {
    this._offers.update((offers) => offers.filter((o) => o.key !== key));
  }
}
