import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';

/** Plain text onto the system clipboard: the shell's in the desktop app, the browser's otherwise. */
@Injectable({ providedIn: 'root' })
export class SystemClipboard {
  private readonly bridge = inject(NativeBridge);

  async writeText(text: string): Promise<void> {
    if (this.bridge.isDesktop) {
      await this.bridge.invoke('clipboard:write_text', { text });
      return;
    }
    if (!navigator.clipboard) {
      throw 'clipboard unavailable';
    }
    await navigator.clipboard.writeText(text);
  }
}
