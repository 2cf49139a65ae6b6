import {
  ChangeDetectionStrategy,
  Component,
  DestroyRef,
  ElementRef,
  computed,
  effect,
  inject,
  signal,
  untracked,
  viewChild,
} from '@angular/core';
import { TranslatePipe, TranslateService } from '@ngx-translate/core';
import type * as Monaco from 'monaco-editor';
import { VersionInfo } from '../../bridge/wire-records';
import { EditorStore } from '../../session/editor-store';
import { editorLanguage } from '../../session/file-types';
import { CodeEditorLoader } from '../code-editor/code-editor-loader';
import { LocalHistory } from '../history/local-history';
import { LanguageService } from '../language.service';
import { ThemeService } from '../theme.service';
import { ModalFrameComponent } from './modal-frame.component';

/** "3 minutes ago" in the interface language; the date itself goes in the tooltip. */
export function relativeTime(timeMs: number, nowMs: number, locale: string): string {
  const seconds = Math.round((timeMs - nowMs) / 1000);
  const format = new Intl.RelativeTimeFormat(locale, { numeric: 'auto' });
  const steps: readonly [Intl.RelativeTimeFormatUnit, number][] = [
    ['second', 60],
    ['minute', 60],
    ['hour', 24],
    ['day', 30],
    ['month', 12],
  ];
  let value = seconds;
  for (const [unit, size] of steps) {
    if (Math.abs(value) < size) return format.format(unit === 'second' && Math.abs(value) < 10 ? 0 : value, unit);
    value = Math.round(value / size);
  }
  return format.format(value, 'year');
}

/** Bytes as people read them: "812 B", "14.2 KB", "1.9 MB". */
export function sizeLabel(bytes: number, locale: string): string {
  const number = new Intl.NumberFormat(locale, { maximumFractionDigits: 1 });
  if (bytes < 1000) return `${number.format(bytes)} B`;
  if (bytes < 1_000_000) return `${number.format(bytes / 1000)} KB`;
  return `${number.format(bytes / 1_000_000)} MB`;
}

/**
 * File > Local History…: the current document's kept versions, newest first; the chosen one
 * against the editor's text in the code editor's diff view, with Restore and Copy.
 */
@Component({
  selector: 'app-local-history-dialog',
  imports: [TranslatePipe, ModalFrameComponent],
  template: `
    @if (history.isOpen()) {
      <app-modal-frame labelledBy="history-title" maxWidth="min(72rem, 100%)" [padded]="false" (cancel)="history.close()">
        <div class="flex h-[min(44rem,calc(100vh-4rem))] flex-col" data-testid="history-dialog">
          <div class="flex items-center gap-2 border-b border-[var(--ruvo-border)] px-4 py-2">
            <h2 id="history-title" class="min-w-0 flex-1 truncate text-base font-bold">{{ 'history.title' | translate: { fileName: fileName() } }}</h2>
            <div class="join" role="group" [attr.aria-label]="'history.layout' | translate">
              <button type="button" class="btn btn-xs join-item" [class.btn-active]="history.layout() === 'sideBySide'" [attr.aria-pressed]="history.layout() === 'sideBySide'" data-testid="history-side-by-side" (click)="history.setLayout('sideBySide')">{{ 'history.sideBySide' | translate }}</button>
              <button type="button" class="btn btn-xs join-item" [class.btn-active]="history.layout() === 'inline'" [attr.aria-pressed]="history.layout() === 'inline'" data-testid="history-inline" (click)="history.setLayout('inline')">{{ 'history.inline' | translate }}</button>
            </div>
            <button type="button" class="btn btn-ghost btn-xs" data-testid="history-close" data-autofocus (click)="history.close()">{{ 'history.close' | translate }}</button>
          </div>
          <div class="flex min-h-0 flex-1">
            <ul class="w-64 shrink-0 overflow-y-auto border-r border-[var(--ruvo-border)] text-sm" data-testid="history-versions" [attr.aria-label]="'history.versions' | translate">
              @for (version of history.versions(); track version.id) {
                <li>
                  <button
                    type="button"
                    class="flex w-full flex-col items-start gap-0.5 px-3 py-2 text-left hover:bg-[var(--ruvo-surface-muted)] aria-[current=true]:bg-[color-mix(in_srgb,var(--ruvo-selection)_50%,transparent)]"
                    [attr.aria-current]="history.chosen()?.id === version.id ? 'true' : null"
                    [title]="dateOf(version)"
                    data-testid="history-version"
                    (click)="history.choose(version)"
                  >
                    <span class="font-medium" data-testid="history-version-time">{{ timeOf(version) }}</span>
                    <span class="text-xs text-[var(--ruvo-text-muted)]">{{ sizeOf(version) }} · {{ 'history.reason.' + version.reason | translate }}</span>
                  </button>
                </li>
              } @empty {
                @if (!history.loading()) {
                  <li class="px-3 py-4 text-[var(--ruvo-text-muted)]" data-testid="history-empty">{{ 'history.empty' | translate }}</li>
                }
              }
            </ul>
            <div class="flex min-w-0 flex-1 flex-col">
              @if (history.chosen(); as version) {
                <div class="flex items-center gap-2 border-b border-[var(--ruvo-border)] px-3 py-1 text-xs text-[var(--ruvo-text-muted)]">
                  <span class="min-w-0 flex-1 truncate">{{ 'history.comparing' | translate: { time: dateOf(version) } }}</span>
                  <button type="button" class="btn btn-ghost btn-xs" data-testid="history-remove" (click)="history.remove(version)">{{ 'history.remove' | translate }}</button>
                  <button type="button" class="btn btn-ghost btn-xs" data-testid="history-copy" (click)="history.copy()">{{ (history.copied() ? 'history.copied' : 'history.copy') | translate }}</button>
                  <button type="button" class="btn btn-primary btn-xs" data-testid="history-restore" (click)="history.restore()">{{ 'history.restore' | translate }}</button>
                </div>
              } @else {
                <p class="px-3 py-4 text-sm text-[var(--ruvo-text-muted)]">{{ 'history.choose' | translate }}</p>
              }
              <div #diff class="min-h-0 flex-1" [class.invisible]="!history.chosen()" data-testid="history-diff"></div>
            </div>
          </div>
        </div>
      </app-modal-frame>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class LocalHistoryDialogComponent {
  protected readonly history = inject(LocalHistory);
  private readonly editor = inject(EditorStore);
  private readonly loader = inject(CodeEditorLoader);
  private readonly theme = inject(ThemeService);
  private readonly language = inject(LanguageService);
  private readonly translate = inject(TranslateService);
  private readonly container = viewChild<ElementRef<HTMLElement>>('diff');
  private diffEditor: Monaco.editor.IStandaloneDiffEditor | null = null;
  private models: Monaco.editor.ITextModel[] = [];
  /** Re-read while the panel is open, so "3 minutes ago" stays true. */
  private readonly now = signal(Date.now());

  protected readonly fileName = computed(() => {
    const path = this.history.path() ?? '';
    return path.slice(path.lastIndexOf('/') + 1);
  });

  constructor() {
    const ticker = setInterval(() => this.now.set(Date.now()), 30_000);
    inject(DestroyRef).onDestroy(() => {
      clearInterval(ticker);
      this.disposeDiff();
    });
    effect(() => {
      const version = this.history.chosen();
      const container = this.container()?.nativeElement ?? null;
      const layout = this.history.layout();
      const themeName = this.theme.themeName();
      untracked(() => void this.showDiff(container, version?.content ?? null, layout, themeName));
    });
  }

  protected timeOf(version: VersionInfo): string {
    return relativeTime(version.timeMs, this.now(), this.locale());
  }

  protected dateOf(version: VersionInfo): string {
    return new Date(version.timeMs).toLocaleString(this.locale());
  }

  protected sizeOf(version: VersionInfo): string {
    return sizeLabel(version.size, this.locale());
  }

  private locale(): string {
    return this.language.activeLanguage() || this.translate.getCurrentLang() || 'en';
  }

  /** The version on the left, the editor's text on the right; neither side is editable here. */
  private async showDiff(container: HTMLElement | null, original: string | null, layout: string, themeName: string): Promise<void> {
    if (container === null || original === null) {
      this.disposeDiff();
      return;
    }
    const monaco = await this.loader.load().catch(() => null);
    if (monaco === null || !container.isConnected || this.history.chosen()?.content !== original) return;
    if (this.diffEditor === null) {
      this.diffEditor = monaco.editor.createDiffEditor(container, {
        readOnly: true,
        originalEditable: false,
        automaticLayout: true,
        minimap: { enabled: false },
        scrollBeyondLastLine: false,
        wordWrap: 'on',
        // The layout is the user's choice, not the panel's width.
        useInlineViewWhenSpaceIsLimited: false,
      });
    }
    monaco.editor.setTheme(themeName);
    this.diffEditor.updateOptions({ renderSideBySide: layout === 'sideBySide' });
    const previous = this.models;
    const languageId = editorLanguage(this.history.path());
    this.editor.sync();
    this.models = [monaco.editor.createModel(original, languageId), monaco.editor.createModel(this.editor.content(), languageId)];
    this.diffEditor.setModel({ original: this.models[0], modified: this.models[1] });
    for (const model of previous) model.dispose();
  }

  private disposeDiff(): void {
    this.diffEditor?.dispose();
    this.diffEditor = null;
    for (const model of this.models) model.dispose();
    this.models = [];
  }
}
