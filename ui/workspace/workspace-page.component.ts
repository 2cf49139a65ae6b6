import { ChangeDetectionStrategy, Component } from '@angular/core';
import { RouterOutlet } from '@angular/router';

// Placeholder: the sidebar, header and footer come with the workspace page.
@Component({
  selector: 'app-workspace-page',
  imports: [RouterOutlet],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'flex h-full min-h-0 flex-col' },
  template: '<router-outlet />',
})
export class WorkspacePageComponent {}
