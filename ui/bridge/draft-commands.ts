import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { Draft, DraftInfo, DraftListing, DraftMeta } from './wire-records';

/** The native drafts store: unsaved text kept in the application's data folder until it is saved or dropped. */
@Injectable({ providedIn: 'root' })
export class DraftCommands {
  private readonly bridge = inject(NativeBridge);

  write(key: string, content: string, meta: DraftMeta): Promise<DraftInfo> {
    return this.bridge.invoke('drafts:write', { key, content, meta });
  }

  list(): Promise<DraftListing> {
    return this.bridge.invoke('drafts:list');
  }

  read(key: string): Promise<Draft> {
    return this.bridge.invoke('drafts:read', { key });
  }

  remove(key: string): Promise<boolean> {
    return this.bridge.invoke('drafts:remove', { key });
  }
}
