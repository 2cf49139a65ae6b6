import { Injectable } from '@angular/core';
import type * as Monaco from 'monaco-editor';
import { EDITOR_THEMES } from './editor-themes';
import { connectDocumentService, type ServiceChannel } from '../document-worker/document-worker';

export type MonacoApi = typeof Monaco;

const EDITOR_STYLESHEET = 'monaco-editor.css';

/** The editor's message bundles, one lazy chunk each; English is built in. */
const MESSAGE_BUNDLES: Readonly<Record<string, () => Promise<unknown>>> = {
  ja: () => import('monaco-editor/nls/lang/ja.js'),
  'zh-cn': () => import('monaco-editor/nls/lang/zh-cn.js'),
  ko: () => import('monaco-editor/nls/lang/ko.js'),
  es: () => import('monaco-editor/nls/lang/es.js'),
};

interface MonacoEnvironmentHost {
  MonacoEnvironment?: { getWorker(workerId: string, label: string): Worker };
}

/**
 * The code editor's channel to its base services in the document worker, as the editor's worker
 * client expects a worker to look: message handlers set as properties, errors as events.
 */
class EditorServicesPort {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;

  constructor(private readonly channel: ServiceChannel) {
    channel.addEventListener('message', (event) => this.onmessage?.(event));
    channel.addEventListener('messageerror', (event) => this.onmessageerror?.(event));
  }

  postMessage(message: unknown, transfer?: Transferable[]): void {
    this.channel.postMessage(message, transfer);
  }

  addEventListener(type: 'error', listener: (event: ErrorEvent) => void): void {
    this.channel.addEventListener(type, listener);
  }

  removeEventListener(type: 'error', listener: (event: ErrorEvent) => void): void {
    this.channel.removeEventListener(type, listener);
  }

  terminate(): void {
    this.channel.terminate();
  }
}

function installWorkers(): void {
  (globalThis as MonacoEnvironmentHost).MonacoEnvironment = {
    getWorker(_workerId: string, label: string): Worker {
      if (label === 'json') {
        return new Worker(new URL('./json.worker', import.meta.url), { type: 'module' });
      }
      // The base services share the document worker, where there is one.
      const channel = connectDocumentService('code-editor');
      if (channel) return new EditorServicesPort(channel) as unknown as Worker;
      return new Worker(new URL('./editor.worker', import.meta.url), { type: 'module' });
    },
  };
}

/**
 * Loads the code editor once per page, with the message bundle of the interface language, and
 * defines the app's two editor themes. Every caller shares one attempt; a failed attempt is
 * forgotten so that the next call tries again.
 */
@Injectable({ providedIn: 'root' })
export class CodeEditorLoader {
  private locale: string | null = null;
  private attempt: Promise<MonacoApi> | null = null;
  private loaded: MonacoApi | null = null;

  /** Must be set before the first `load`: the editor reads its messages once. */
  setUiLocale(locale: string | null): void {
    this.locale = locale;
  }

  get instance(): MonacoApi | null {
    return this.loaded;
  }

  load(): Promise<MonacoApi> {
    if (this.loaded) {
      return Promise.resolve(this.loaded);
    }
    this.attempt ??= this.start().catch((err: unknown) => {
      this.attempt = null;
      throw err;
    });
    return this.attempt;
  }

  private async start(): Promise<MonacoApi> {
    await this.loadMessages();
    let monaco: MonacoApi;
    try {
      installWorkers();
      const [api] = await Promise.all([this.importEditor(), this.loadStylesheet()]);
      monaco = api as unknown as MonacoApi;
    } catch {
      throw new Error('Monaco loader script failed to load');
    }
    monaco.editor.defineTheme('ruvo-light', EDITOR_THEMES['ruvo-light']);
    monaco.editor.defineTheme('ruvo-dark', EDITOR_THEMES['ruvo-dark']);
    this.loaded = monaco;
    return monaco;
  }

  /** The editor's code, as its own lazy chunk. */
  protected importEditor(): Promise<unknown> {
    return import('./monaco-bundle');
  }

  protected importMessages(locale: string): Promise<unknown> {
    const bundle = MESSAGE_BUNDLES[locale];
    return bundle ? bundle() : Promise.reject(new Error(`no message bundle for ${locale}`));
  }

  /** The editor's stylesheet is its own unhashed bundle, linked once on first use. */
  protected loadStylesheet(): Promise<void> {
    if (document.querySelector(`link[href="${EDITOR_STYLESHEET}"]`)) {
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = EDITOR_STYLESHEET;
      link.onload = () => resolve();
      link.onerror = () => {
        link.remove();
        console.warn('ruvo: failed to load the code editor stylesheet');
        resolve();
      };
      document.head.appendChild(link);
    });
  }

  private async loadMessages(): Promise<void> {
    const locale = this.locale;
    if (locale === null) {
      return;
    }
    try {
      await this.importMessages(locale);
    } catch {
      console.warn(`ruvo: failed to load Monaco NLS messages for "${locale}"`);
    }
  }
}
