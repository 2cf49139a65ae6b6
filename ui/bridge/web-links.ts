import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';

/**
 * True for the addresses a click may open outside Ruvo: http and https pages with a host, and
 * mail. `file:`, `javascript:`, `data:` and every other scheme are never handed on.
 */
export function isWebLink(href: string): boolean {
  if (/[\s\u0000-\u001f\u007f]/.test(href)) return false;
  return /^https?:\/\/[^/]/i.test(href) || /^mailto:./i.test(href);
}

/** Web and mail addresses the user clicked, opened by the desktop's default program for them. */
@Injectable({ providedIn: 'root' })
export class WebLinks {
  private readonly bridge = inject(NativeBridge);

  /** Resolves false when the address is not one that may be opened. */
  async open(href: string): Promise<boolean> {
    if (!isWebLink(href)) return false;
    if (this.bridge.isDesktop) {
      await this.bridge.invoke('opener:open_url', { url: href });
    } else {
      window.open(href, '_blank', 'noopener,noreferrer');
    }
    return true;
  }
}
