import { ChangeDetectionStrategy, Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { describe, expect, it } from 'vitest';
import { flush } from '../../testing/fake-native-bridge';
import { MenuKeysDirective } from './menu-keys.directive';

@Component({
  imports: [MenuKeysDirective],
  template: `
    <button type="button" data-testid="opener" (click)="open.set(true)">Menu</button>
    @if (open()) {
      <ul role="menu" appMenuKeys (menuClose)="open.set(false)">
        <li role="none"><button type="button" role="menuitem" data-testid="one" (click)="open.set(false)">One</button></li>
        <li role="none"><button type="button" role="menuitem" data-testid="off" disabled>Off</button></li>
        <li role="none"><button type="button" role="menuitem" data-testid="two">Two</button></li>
        <li role="none"><button type="button" role="menuitem" data-testid="three">Three</button></li>
      </ul>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class Host {
  readonly open = signal(false);
}

async function setup() {
  const fixture = TestBed.createComponent(Host);
  const host = fixture.nativeElement as HTMLElement;
  document.body.appendChild(host);
  const render = async () => {
    fixture.detectChanges();
    await fixture.whenStable();
    await flush();
  };
  await render();
  const q = (id: string) => host.querySelector<HTMLElement>(`[data-testid="${id}"]`)!;
  const focused = () => (document.activeElement as HTMLElement | null)?.dataset['testid'] ?? null;
  const press = async (key: string) => {
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    await render();
  };
  const openMenu = async () => {
    q('opener').focus();
    fixture.componentInstance.open.set(true);
    await render();
  };
  return { fixture, host, q, focused, press, render, openMenu, done: () => (fixture.destroy(), host.remove()) };
}

describe('MenuKeysDirective', () => {
  it('focuses the first item on opening and moves over the items that can be chosen', async () => {
    const m = await setup();
    await m.openMenu();
    expect(m.focused()).toBe('one');
    const steps = [
      ['ArrowDown', 'two'],
      ['ArrowDown', 'three'],
      ['ArrowDown', 'one'],
      ['ArrowUp', 'three'],
      ['Home', 'one'],
      ['End', 'three'],
    ];
    for (const [key, expected] of steps) {
      await m.press(key);
      expect([key, m.focused()]).toEqual([key, expected]);
    }
    m.done();
  });

  it.each(['Escape', 'Tab'])('closes on %s and gives the focus back to the opener', async (key) => {
    const m = await setup();
    await m.openMenu();
    await m.press(key);
    expect([m.host.querySelector('[role="menu"]'), m.focused()]).toEqual([null, 'opener']);
    m.done();
  });

  it('gives the focus back when an item is chosen and closes the menu', async () => {
    const m = await setup();
    await m.openMenu();
    m.q('one').click();
    await m.render();
    expect([m.host.querySelector('[role="menu"]'), m.focused()]).toEqual([null, 'opener']);
    m.done();
  });
});
