import { WorkspaceCoordinator } from '../session/workspace-coordinator';

export interface ShortcutPress {
  readonly key: string;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly shiftKey: boolean;
}

/**
 * The browser-mode stand-ins for the native menu's accelerators. Answers the action for a key
 * press, or null when the press is not one of ours.
 */
export function browserShortcut(
  press: ShortcutPress,
  coordinator: WorkspaceCoordinator,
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
    default:
      return null;
  }
}
