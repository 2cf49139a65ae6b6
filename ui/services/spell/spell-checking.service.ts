import { Injectable, computed, inject, signal } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import type * as Monaco from 'monaco-editor';
import { NativeBridge } from '../../bridge/native-bridge';
import { SpellCommands } from '../../bridge/spell-commands';
import { LanguageService } from '../language.service';
import { SettingsStore } from '../settings/settings-store';
import { SPELL_MARKER_CODE, SpellBackend, SpellEditorSession } from './spell-editor-session';
import type { SpellControl, SpellReply, SpellRequest } from './spell-messages';
import { resolveSpellLanguage } from './spell-language';
import { connectDocumentService, WorkerPort } from '../document-worker/document-worker';

const ADD_WORD_COMMAND = 'ruvo.spell.addWord';
const IGNORE_COMMAND = 'ruvo.spell.ignore';

/** Finds the prose blocks in the document worker; one channel for the page, opened by the first check. */
class BlockWorker {
  private readonly waiting = new Map<string, (reply: SpellReply) => void>();

  constructor(private readonly worker: WorkerPort) {
    this.worker.addEventListener('message', (event: MessageEvent<SpellReply>) => {
      const key = `${event.data.session}:${event.data.version}`;
      this.waiting.get(key)?.(event.data);
      this.waiting.delete(key);
    });
  }

  blocks(request: SpellRequest): Promise<SpellReply> {
    return new Promise((resolve) => {
      this.waiting.set(`${request.session}:${request.version}`, resolve);
      this.worker.postMessage(request);
    });
  }

  control(message: SpellControl): void {
    this.worker.postMessage(message);
  }
}

/**
 * Spell checking in the code editor, desktop only: the language from the `spellLanguage` setting
 * and the installed dictionaries, the words ignored this session, and quick fixes (the
 * suggestions, Add to Dictionary, Ignore) on the spell checker's markers.
 */
@Injectable({ providedIn: 'root' })
export class SpellChecking {
  private readonly bridge = inject(NativeBridge);
  private readonly commands = inject(SpellCommands);
  private readonly settings = inject(SettingsStore);
  private readonly interfaceLanguage = inject(LanguageService).activeLanguage;
  private readonly translate = inject(TranslateService);

  private readonly installedTags = signal<readonly string[]>([]);
  private readonly ignoredWords = signal<ReadonlySet<string>>(new Set());
  private listing: Promise<void> | null = null;
  /** Opened by the first check, so a page that never checks (off, no dictionary, JSON only) has none. */
  private worker: BlockWorker | null = null;
  private sessions = 0;
  private readonly registered = new WeakSet<object>();

  /** Installed dictionaries; empty in browser mode or until listed. */
  readonly installed = this.installedTags.asReadonly();
  readonly ignored = this.ignoredWords.asReadonly();
  /** The dictionary to check with, or null when checking is off. */
  readonly language = computed(() =>
    this.bridge.isDesktop ? resolveSpellLanguage(this.settings.spellLanguage(), this.interfaceLanguage(), this.installedTags()) : null,
  );

  /** Lists the installed dictionaries once (desktop only). */
  loadLanguages(): Promise<void> {
    if (!this.bridge.isDesktop) return Promise.resolve();
    this.listing ??= this.commands.languages().then(
      (tags) => this.installedTags.set(tags),
      (error) => console.error('ruvo: listing dictionaries failed', error),
    );
    return this.listing;
  }

  /** Checks `editor` from now on; null in browser mode. */
  attach(monaco: typeof Monaco, editor: Monaco.editor.IStandaloneCodeEditor): SpellEditorSession | null {
    if (!this.bridge.isDesktop || typeof Worker === 'undefined') return null;
    void this.loadLanguages();
    this.registerQuickFixes(monaco);
    const worker = (): BlockWorker | null => {
      if (this.worker === null) {
        const channel = connectDocumentService('spell');
        if (channel) this.worker = new BlockWorker(channel);
      }
      return this.worker;
    };
    const session = ++this.sessions;
    const backend: SpellBackend = {
      blocks: (request) =>
        worker()?.blocks({ ...request, session }) ??
        Promise.resolve({ session, version: request.version, error: 'no worker to find the prose in' }),
      resetBlocks: () => this.worker?.control({ session, control: 'reset' }),
      end: () => this.worker?.control({ session, control: 'end' }),
      check: (text, language) => this.commands.check(text, language, false),
      message: (word) => this.translate.instant('spell.unknownWord', { word }) as string,
    };
    return new SpellEditorSession(monaco, editor, backend);
  }

  ignore(word: string): void {
    this.ignoredWords.update((words) => new Set([...words, word]));
  }

  /** Into the personal dictionary, and off the page at once. */
  async addToDictionary(word: string): Promise<void> {
    const language = this.language();
    if (!language) return;
    this.ignore(word);
    try {
      await this.commands.addWord(word, language);
    } catch (error) {
      console.error('ruvo: adding a word to the dictionary failed', error);
    }
  }

  /** Suggestions for one word; none when checking is off or the checker fails. */
  async suggestions(word: string): Promise<readonly string[]> {
    const language = this.language();
    if (!language) return [];
    try {
      const [found] = await this.commands.check(word, language, true);
      return found?.suggestions ?? [];
    } catch {
      return [];
    }
  }

  /** The code actions for the spell markers in `context`: each suggestion, then Add to Dictionary and Ignore. */
  async codeActions(model: Monaco.editor.ITextModel, markers: readonly Monaco.editor.IMarkerData[]): Promise<Monaco.languages.CodeAction[]> {
    const actions: Monaco.languages.CodeAction[] = [];
    for (const marker of markers) {
      if (marker.code !== SPELL_MARKER_CODE) continue;
      const range = {
        startLineNumber: marker.startLineNumber,
        startColumn: marker.startColumn,
        endLineNumber: marker.endLineNumber,
        endColumn: marker.endColumn,
      };
      const word = model.getValueInRange(range);
      const versionId = model.getVersionId();
      (await this.suggestions(word)).forEach((suggestion, n) =>
        actions.push({
          title: suggestion,
          kind: 'quickfix',
          diagnostics: [marker],
          isPreferred: n === 0,
          edit: { edits: [{ resource: model.uri, versionId, textEdit: { range, text: suggestion } }] },
        }),
      );
      actions.push(
        {
          title: this.translate.instant('spell.addToDictionary') as string,
          kind: 'quickfix',
          diagnostics: [marker],
          command: { id: ADD_WORD_COMMAND, title: this.translate.instant('spell.addToDictionary') as string, arguments: [word] },
        },
        {
          title: this.translate.instant('spell.ignore') as string,
          kind: 'quickfix',
          diagnostics: [marker],
          command: { id: IGNORE_COMMAND, title: this.translate.instant('spell.ignore') as string, arguments: [word] },
        },
      );
    }
    return actions;
  }

  /** Once per editor library: the provider and the two commands its actions run. */
  private registerQuickFixes(monaco: typeof Monaco): void {
    if (this.registered.has(monaco)) return;
    this.registered.add(monaco);
    monaco.editor.registerCommand(ADD_WORD_COMMAND, (_accessor, word: string) => void this.addToDictionary(word));
    monaco.editor.registerCommand(IGNORE_COMMAND, (_accessor, word: string) => this.ignore(word));
    monaco.languages.registerCodeActionProvider(['markdown', 'plaintext'], {
      provideCodeActions: async (model, _range, context) => ({
        actions: await this.codeActions(model, context.markers),
        dispose: () => undefined,
      }),
    });
  }
}
