import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { rejectionMessage } from './describe-error';
import { imageLink, numberedName, pastedImageName, toBase64 } from './pasted-image-names';
import { SessionErrors } from './session-errors';
import { WorkspaceStore } from './workspace-store';

/** A picture the user pasted or dropped: its file name ("" for a screenshot), type and bytes. */
export interface PastedImage {
  readonly name: string;
  readonly type: string;
  readonly bytes: () => Promise<ArrayBuffer>;
}

/** The largest picture the native side keeps; a larger one is refused here without sending it. */
export const MAX_IMAGE_BYTES = 64 * 1024 * 1024;

/** How many numbered names are tried before giving up: a folder with this many is a mistake. */
const MAX_TRIES = 1000;

/**
 * Keeps pasted and dropped pictures as files beside the document. A name already taken is never
 * replaced: the native side creates exclusively, and the next numbered name is tried.
 */
@Injectable({ providedIn: 'root' })
export class PastedImages {
  private readonly desktop = inject(NativeBridge).isDesktop;
  private readonly workspace = inject(WorkspaceStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly errors = inject(SessionErrors);

  /** Pictures become files only where there is a file system. */
  accepts(image: Pick<PastedImage, 'name' | 'type'>): boolean {
    return this.desktop && pastedImageName(image.name, image.type) !== null;
  }

  /**
   * Writes the picture into the folder of the document at `documentPath` and answers the Markdown
   * that links it; null when it was not written (the error is reported).
   */
  async store(image: PastedImage, documentPath: string): Promise<string | null> {
    const name = pastedImageName(image.name, image.type);
    if (!name || !this.desktop) return null;
    const folder = documentPath.slice(0, documentPath.lastIndexOf('/'));
    try {
      const bytes = await image.bytes();
      if (bytes.byteLength > MAX_IMAGE_BYTES) {
        this.errors.reportKey('errors.tooLarge', { detail: `${bytes.byteLength} > ${MAX_IMAGE_BYTES} bytes` });
        return null;
      }
      const data = toBase64(bytes);
      for (let n = 0; n < MAX_TRIES; n++) {
        const candidate = numberedName(name, n);
        try {
          await this.commands.createImageFile(`${folder}/${candidate}`, data);
          return imageLink(candidate);
        } catch (rejection) {
          if (!rejectionMessage(rejection).startsWith('alreadyExists')) throw rejection;
        }
      }
      this.errors.reportKey('errors.alreadyExists');
    } catch (rejection) {
      this.errors.report(rejection);
    }
    return null;
  }

  /** The document the picture goes beside; null while there is none with a path. */
  documentPath(): string | null {
    return this.workspace.activePath();
  }
}
