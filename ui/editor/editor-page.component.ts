import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { EditorStore } from '../session/editor-store';
import { ViewerStore } from '../session/viewer-store';
import { WorkspaceStore } from '../session/workspace-store';
import { SettingsStore } from '../services/settings/settings-store';
import { ThemeService } from '../services/theme.service';
import { ZoomService } from '../services/zoom.service';
import { MarkdownPreviewComponent } from '../services/markdown/markdown-preview.component';
import type { LineTarget } from '../services/markdown/scroll-sync';
import { ImageViewerComponent } from './image-viewer.component';
import { MonacoEditorComponent } from './monaco-editor.component';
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
  imports: [MonacoEditorComponent, MarkdownPreviewComponent, ImageViewerComponent, PdfViewerComponent],
  templateUrl: './editor-page.component.html',
  host: { class: 'block h-full min-h-0 w-full' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class EditorPageComponent {
  protected readonly workspace = inject(WorkspaceStore);
  protected readonly editor = inject(EditorStore);
  protected readonly viewer = inject(ViewerStore);
  protected readonly theme = inject(ThemeService);
  private readonly settings = inject(SettingsStore);
  private readonly zoom = inject(ZoomService);
  protected readonly editorOptions = computed(() => ({ ...PAGE_EDITOR_OPTIONS, fontSize: this.zoom.editorFontSize() }));

  protected readonly viewMode = computed(() =>
    effectiveViewMode(this.settings.viewMode(), this.workspace.supportsPreview()),
  );

  /** Split view scrolls in step by source line: each pane follows the line the other shows at its top. */
  protected readonly editorTopLine = signal<LineTarget | null>(null);
  protected readonly previewTopLine = signal<LineTarget | null>(null);

  protected onCursor(position: { line: number; column: number }): void {
    this.editor.setCursor(position.line, position.column);
  }
}
