import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceCommands } from '../../bridge/workspace-commands';
import { WorkspaceStore } from '../../session/workspace-store';
import { SettingsStore } from '../settings/settings-store';
import type { PictureReader } from './copy-fixups';

/** Whether a print or an export carries the document's own pictures: when the preview shows them. */
@Injectable({ providedIn: 'root' })
export class CopyPictures {
  private readonly desktop = inject(NativeBridge).isDesktop;
  private readonly settings = inject(SettingsStore);
  private readonly workspace = inject(WorkspaceStore);
  private readonly commands = inject(WorkspaceCommands);

  forCopy(): { readonly documentPath: string | null; readonly read: PictureReader } | null {
    if (!this.desktop || !this.settings.previewLocalImages()) return null;
    return { documentPath: this.workspace.activePath(), read: (path) => this.commands.readFileBinary(path) };
  }
}
