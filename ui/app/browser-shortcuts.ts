import { SettingsStore } from '../services/settings/settings-store';
import { ZOOM_STEP } from '../services/settings/settings-record';
import { WorkspaceCoordinator } from '../session/workspace-coordinator';

/** Printing and exporting the rendered document. */
export interface RenderedOutput {
  canRender(): boolean;
  print(): Promise<void>;
  exportHtml(): Promise<void>;
}

export interface ShortcutPress {
  readonly key: string;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
}

/**
 * The browser-mode stand-ins for the native menu's accelerators (Find and Replace are the code
 * editor's own keys there). Answers the action for a key press, or null when the press is not one
 * of ours.
 */
export function browserShortcut(
  press: ShortcutPress,
  coordinator: WorkspaceCoordinator,
  settings: SettingsStore,
  output: RenderedOutput,
): (() => Promise<unknown>) | null {
  if (!press.metaKey && !press.ctrlKey) {
    return null;
  }
  switch (press.key.toLowerCase()) {
    case 's':
      return press.shiftKey ? () => coordinator.saveAs() : () => coordinator.save();
    case 'n':
      return () => coordinator.newDocument();
    case 'o':
      return press.shiftKey ? () => coordinator.openFolder() : () => coordinator.openFile();
    case '1':
      return () => Promise.resolve(settings.setViewMode('editor'));
    case '2':
      return () => Promise.resolve(settings.setViewMode('split'));
    case '3':
      return () => Promise.resolve(settings.setViewMode('preview'));
    case 'l':
      // Ctrl+B is bold in the editor; the sidebar moved to Ctrl+Shift+L.
      return press.shiftKey ? () => Promise.resolve(settings.toggleSidebar()) : null;
    case '=':
    case '+':
      return () => Promise.resolve(settings.zoomBy(ZOOM_STEP));
    case '-':
      return () => Promise.resolve(settings.zoomBy(-ZOOM_STEP));
    case '0':
      return () => Promise.resolve(settings.resetZoom());
    case ',':
      return () => settings.openDialog();
    case 'p':
      // With nothing to render the browser prints the page as it would anyway.
      return press.shiftKey || !output.canRender() ? null : () => output.print();
    case 'e':
      return press.shiftKey ? () => output.exportHtml() : null;
    default:
      return null;
  }
}
