/** What Tab can reach inside `root`, in document order (positive tab indexes are not used here). */
export function tabbables(root: ParentNode): HTMLElement[] {
  const candidates = root.querySelectorAll<HTMLElement>(
    'a[href], button, input, select, textarea, summary, [tabindex], [contenteditable="true"]',
  );
  return [...candidates].filter((element) => {
    if (element.tabIndex < 0 || element.hasAttribute('disabled') || element.closest('[inert]')) return false;
    if (element instanceof HTMLInputElement && element.type === 'hidden') return false;
    // Elements that are not drawn (display: none, visibility: hidden) cannot take the focus.
    return typeof element.checkVisibility !== 'function' || element.checkVisibility({ visibilityProperty: true });
  });
}

/** The focused element, or null when the focus is nowhere in particular (the body). */
export function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}
