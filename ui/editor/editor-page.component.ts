import { ChangeDetectionStrategy, Component, computed, effect, inject, signal, untracked, viewChild } from '@angular/core';
import { EditorRequests } from '../services/code-editor/editor-requests';
import { PreviewFindBarComponent } from './preview-find-bar.component';
import { NativeBridge } from '../bridge/native-bridge';
import { EditorStore } from '../session/editor-store';
import { NoteLinks } from '../session/note-links';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';
import { DiskChangeBarComponent } from './disk-change-bar.component';
import { ViewerStore } from '../session/viewer-store';
import { WorkspaceStore } from '../session/workspace-store';
import { SettingsStore } from '../services/settings/settings-store';
import { ThemeService } from '../services/theme.service';
import { ZoomService } from '../services/zoom.service';
import { MarkdownPreviewComponent } from '../services/markdown/markdown-preview.component';
import type { OutlineHeading } from '../services/markdown/markdown-render-engine';
import type { LineTarget } from '../services/markdown/scroll-sync';
import { FirstScreen } from './first-screen';
import { headingAt, sameOutline } from './outline';
import { OutlinePanelComponent } from './outline-panel.component';
import { ImageViewerComponent } from './image-viewer.component';
import { ImageDropTarget, MonacoEditorComponent } from './monaco-editor.component';
import { PdfViewerComponent } from './pdf-viewer.component';

export type ViewMode = 'editor' | 'split' | 'preview';

/** Only Markdown, plain text and untitled documents may show the preview. */
export function effectiveViewMode(setting: ViewMode, supportsPreview: boolean): ViewMode {
  return supportsPreview ? setting : 'editor';
}

const PAGE_EDITOR_OPTIONS = {
  wordWrap: 'on',
  lineNumbers: 'on',
  find: { addExtraSpaceOnTop: false },
} as const;

/** The open document: code editor with or without the preview, or the image or PDF viewer. */
@Component({
  selector: 'app-editor-page',
  imports: [DiskChangeBarComponent, PreviewFindBarComponent, MonacoEditorComponent, MarkdownPreviewComponent, OutlinePanelComponent, ImageViewerComponent, PdfViewerComponent],
  templateUrl: './editor-page.component.html',
  host: { class: 'flex h-full min-h-0 w-full flex-col' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class EditorPageComponent {
  protected readonly workspace = inject(WorkspaceStore);
  protected readonly editor = inject(EditorStore);
  protected readonly viewer = inject(ViewerStore);
  protected readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly theme = inject(ThemeService);
  protected readonly settings = inject(SettingsStore);
  protected readonly links = inject(NoteLinks);
  protected readonly preview = viewChild(MarkdownPreviewComponent);
  /** The heading a link to this document asked for, until the preview has looked for it. */
  protected readonly jumpTo = computed(() => {
    const pending = this.links.pendingFragment();
    return pending !== null && pending.path === this.workspace.activePath() ? pending.fragment : null;
  });
  /** Pictures beside the document need a file system: the desktop application's. */
  protected readonly desktop = inject(NativeBridge).isDesktop;
  protected readonly localImages = computed(() => this.desktop && this.settings.previewLocalImages());
  private readonly zoom = inject(ZoomService);
  protected readonly editorOptions = computed(() => ({ ...PAGE_EDITOR_OPTIONS, fontSize: this.zoom.editorFontSize() }));

  protected readonly viewMode = computed(() =>
    effectiveViewMode(this.settings.viewMode(), this.workspace.supportsPreview()),
  );

  /** Split view scrolls in step by source line: each pane follows the line the other shows at its top. */
  protected readonly editorTopLine = signal<LineTarget | null>(null);
  protected readonly previewTopLine = signal<LineTarget | null>(null);

  /** The headings of the latest render the preview painted: the outline changes with the preview, not with each key. */
  protected readonly outline = signal<readonly OutlineHeading[]>([]);
  protected readonly activeHeading = computed(() => headingAt(this.outline(), this.editor.cursorLine() - 1));
  protected readonly editorGoTo = signal<LineTarget | null>(null);

  /** Pictures pasted or dropped into the text are kept beside the document and linked from it. */
  protected readonly imageTarget: ImageDropTarget = {
    accepts: (image) => this.coordinator.acceptsImage(image),
    paste: (image) => this.coordinator.pasteImage(image),
  };

  /** Find in Preview view, where there is no code editor to take the menu's Find. */
  protected readonly previewFind = signal(false);
  private readonly findBar = viewChild(PreviewFindBarComponent);
  private readonly firstScreen = inject(FirstScreen);

  constructor() {
    // A preview on the first screen comes before the code editor's library (see FirstScreen).
    if (this.viewMode() !== 'editor' && this.workspace.hasDocument()) this.firstScreen.expectPreview();
    effect(() => {
      if (this.viewMode() === 'editor') this.firstScreen.shown();
    });
    const requests = inject(EditorRequests);
    const seen = requests.latest()?.serial ?? 0;
    effect(() => {
      const request = requests.latest();
      if (!request || request.serial <= seen || this.viewMode() !== 'preview') return;
      untracked(() => {
        if (this.previewFind()) this.findBar()?.focus();
        else this.previewFind.set(true);
      });
    });
    effect(() => {
      if (this.viewMode() !== 'preview') untracked(() => this.previewFind.set(false));
    });
  }

  protected setOutline(headings: OutlineHeading[]): void {
    this.firstScreen.shown();
    if (!sameOutline(this.outline(), headings)) this.outline.set(headings);
  }

  /** Both panes go to the heading; the editor's cursor moves onto it. */
  protected goToHeading(heading: OutlineHeading): void {
    this.editorGoTo.set({ line: heading.line });
    this.editorTopLine.set({ line: heading.line });
  }

  /** A link clicked in the preview, or Ctrl+clicked in the editor. */
  protected followLink(href: string): void {
    void this.links.follow(href, this.workspace.activePath(), (fragment) => this.preview()?.showFragment(fragment));
  }

  protected onCursor(position: { line: number; column: number }): void {
    this.editor.setCursor(position.line, position.column);
  }
}
