import { tabbables } from '../services/keyboard/focusables';

/** The window's regions in the order F6 visits them; each is marked `data-region` on the page. */
export const REGIONS = ['sidebar', 'editor', 'preview', 'terminal', 'footer'] as const;
export type Region = (typeof REGIONS)[number];

/** The region after (`step` 1) or before (`step` -1) `current` among those `present`, going round. */
export function nextRegion(present: readonly Region[], current: Region | null, step: 1 | -1): Region | null {
  if (present.length === 0) return null;
  const at = current === null ? -1 : present.indexOf(current);
  if (at < 0) return step === 1 ? present[0] : present[present.length - 1];
  return present[(at + step + present.length) % present.length];
}

/** F6 and Ctrl+Tab go forward, Shift+F6 and Ctrl+Shift+Tab back; anything else is not ours. */
export function regionStep(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>): 1 | -1 | null {
  if (event.altKey || event.metaKey) return null;
  const f6 = event.key === 'F6' && !event.ctrlKey;
  const ctrlTab = event.key === 'Tab' && event.ctrlKey;
  if (!f6 && !ctrlTab) return null;
  return event.shiftKey ? -1 : 1;
}

/** The regions on the page now, in visiting order; a hidden one (a closed terminal) is not. */
export function presentRegions(root: ParentNode): { region: Region; element: HTMLElement }[] {
  return REGIONS.flatMap((region) => {
    const element = root.querySelector<HTMLElement>(`[data-region="${region}"]`);
    return element && element.closest('[hidden]') === null ? [{ region, element }] : [];
  });
}

/**
 * Moves the focus into a region: the tree's Tab stop in the sidebar, the text in the editor or
 * the terminal, the first control of the footer; else the region itself (it can take the focus).
 */
export function focusRegion(element: HTMLElement): void {
  const target =
    element.querySelector<HTMLElement>('[role="treeitem"][tabindex="0"]') ??
    element.querySelector<HTMLElement>('textarea') ??
    (element.tabIndex >= 0 ? element : null) ??
    tabbables(element)[0] ??
    element;
  target.focus();
}
