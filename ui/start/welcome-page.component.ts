import { ChangeDetectionStrategy, Component } from '@angular/core';

// Placeholder until the page itself is built.
@Component({
  selector: 'app-welcome-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full min-h-0 flex-col' },
  template: '',
})
export class WelcomePageComponent {}
