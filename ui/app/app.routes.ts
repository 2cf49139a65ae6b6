import { Routes } from '@angular/router';
import { documentGuard, workspaceGuard } from './route-guards';

/** Every page is a lazy chunk, so none of them weighs on the first frame. */
export const routes: Routes = [
  {
    path: 'welcome',
    loadComponent: () =>
      import('../start/welcome-page.component').then((m) => m.WelcomePageComponent),
  },
  {
    path: '',
    canActivate: [workspaceGuard],
    loadComponent: () =>
      import('../workspace/workspace-page.component').then((m) => m.WorkspacePageComponent),
    children: [
      {
        path: 'empty',
        loadComponent: () =>
          import('../start/empty-page.component').then((m) => m.EmptyPageComponent),
      },
      {
        path: 'editor',
        canActivate: [documentGuard],
        loadComponent: () =>
          import('../editor/editor-page.component').then((m) => m.EditorPageComponent),
      },
      { path: '', pathMatch: 'full', redirectTo: 'empty' },
    ],
  },
  { path: '**', redirectTo: 'welcome' },
];
