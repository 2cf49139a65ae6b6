import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';

/** What a check found, as the update flow shows it. */
export interface UpdateCheckResult {
  readonly version: string;
  readonly currentVersion: string;
  readonly notes: string | null;
}

/** Bytes received so far and the size the server announced, when it announced one. */
export interface DownloadProgress {
  readonly downloaded: number;
  readonly total: number | null;
}

/** The native updater's answer to a check that found a newer release. */
interface NativeRelease {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly date: string | null;
  readonly body: string | null;
}

type DownloadEvent =
  | { readonly event: 'Started'; readonly data: { readonly contentLength?: number | null } }
  | { readonly event: 'Progress'; readonly data: { readonly chunkLength: number } }
  | { readonly event: 'Finished' };

/** An update that could not start here, and the version that runs again instead. */
export interface ReturnNotice {
  readonly failed: string;
  readonly restored: string;
}

export const UPDATE_NOT_FOUND = 'updateNotFound';

/** The native updater's answer for an installation it does not own (a package, a shared folder). */
export const MANAGED_ELSEWHERE =
  "this installation is not managed by Ruvo's updater; updates come from the system's package manager";

/** A thin wrapper around the native updater; holds at most one release handle at a time. */
@Injectable({ providedIn: 'root' })
export class UpdateClient {
  private readonly bridge = inject(NativeBridge);
  private current: NativeRelease | null = null;
  /** Counts the checks started; only the latest one may hold its release. */
  private checks = 0;

  /**
   * Null when there is no newer release. Failures (network, status, invalid feed) reject. Checks
   * may overlap (the silent one at start-up and one from the menu): the release of a check that a
   * newer one overtook is released at once and the check answers null.
   */
  async check(): Promise<UpdateCheckResult | null> {
    const check = ++this.checks;
    await this.clear();
    const found = await this.bridge.invoke<NativeRelease | null>('updater:check');
    if (!found) {
      return null;
    }
    if (check !== this.checks) {
      await this.release(found);
      return null;
    }
    this.current = found;
    return { version: found.version, currentVersion: found.currentVersion, notes: found.body ?? null };
  }

  /** Downloads and installs the held release; resolves once it is installed. */
  async downloadAndInstall(onProgress: (progress: DownloadProgress) => void): Promise<void> {
    const release = this.current;
    if (!release) {
      throw UPDATE_NOT_FOUND;
    }
    let downloaded = 0;
    let total: number | null = null;
    const onEvent = this.bridge.channel<DownloadEvent>((message) => {
      switch (message.event) {
        case 'Started':
          total = message.data.contentLength ?? null;
          break;
        case 'Progress':
          downloaded += message.data.chunkLength;
          break;
        case 'Finished':
          downloaded = total ?? downloaded;
          break;
      }
      onProgress({ downloaded, total });
    });
    await this.bridge.invoke('updater:download_and_install', { rid: release.rid, onEvent });
  }

  /**
   * Tells the native side the page is on screen, which makes an update on its first start final;
   * answers, once, the notice of a return to the previous version.
   */
  reportStarted(): Promise<ReturnNotice | null> {
    return this.bridge.invoke<ReturnNotice | null>('updater:started');
  }

  /** Replaces the process with the installed version; resolves only when that failed to happen. */
  relaunch(): Promise<void> {
    return this.bridge.invoke<void>('process:restart');
  }

  /** Forgets the held release and asks the native side to drop it; a failure there is ignored. */
  async clear(): Promise<void> {
    const release = this.current;
    this.current = null;
    if (release) {
      await this.release(release);
    }
  }

  private async release(release: NativeRelease): Promise<void> {
    await this.bridge.invoke('resources:close', { rid: release.rid }).catch(() => undefined);
  }
}
