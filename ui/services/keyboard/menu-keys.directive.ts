import { afterNextRender, DestroyRef, Directive, ElementRef, inject, output } from '@angular/core';
import { focusedElement } from './focusables';

const ITEMS = '[role="menuitem"]:not([disabled]), [role="menuitemradio"]:not([disabled]), [role="menuitemcheckbox"]:not([disabled])';

/**
 * The keys of a menu drawn in the page (put it on the `role="menu"` element, which exists only
 * while the menu is open): opening focuses the first item; Up, Down, Home and End move between the
 * items that can be chosen; Enter and Space choose (the items are buttons); Escape and Tab ask to
 * close. When the menu goes and the focus went with it, the focus returns to what had it before.
 */
@Directive({
  selector: '[appMenuKeys]',
  host: { '(keydown)': 'onKeyDown($event)' },
})
export class MenuKeysDirective {
  /** Escape or Tab: the menu's owner closes it. */
  readonly menuClose = output<void>();

  private readonly host: HTMLElement = inject(ElementRef).nativeElement;

  constructor() {
    const opener = focusedElement();
    afterNextRender(() => this.items()[0]?.focus());
    inject(DestroyRef).onDestroy(() => {
      const now = focusedElement();
      const lost = now === null || this.host.contains(now);
      if (lost && opener !== null && opener.isConnected) opener.focus();
    });
  }

  protected onKeyDown(event: KeyboardEvent): void {
    const items = this.items();
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number | null = null;
    switch (event.key) {
      case 'ArrowDown':
        next = at < 0 || at === items.length - 1 ? 0 : at + 1;
        break;
      case 'ArrowUp':
        next = at <= 0 ? items.length - 1 : at - 1;
        break;
      case 'Home':
        next = 0;
        break;
      case 'End':
        next = items.length - 1;
        break;
      case 'Escape':
      case 'Tab':
        event.preventDefault();
        event.stopPropagation();
        this.menuClose.emit();
        return;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
    items[next]?.focus();
  }

  private items(): HTMLElement[] {
    return [...this.host.querySelectorAll<HTMLElement>(ITEMS)];
  }
}
