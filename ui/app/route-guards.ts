import { inject } from '@angular/core';
import { CanActivateFn, Router } from '@angular/router';
import { WorkspaceStore } from '../session/workspace-store';

/** The workspace page needs something open: a folder, a file or an untitled document. */
export const workspaceGuard: CanActivateFn = () =>
  inject(WorkspaceStore).hasWorkspace() || inject(Router).parseUrl('/welcome');

/** The editor page needs a document. */
export const documentGuard: CanActivateFn = () =>
  inject(WorkspaceStore).hasDocument() || inject(Router).parseUrl('/empty');
