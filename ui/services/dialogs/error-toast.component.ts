import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { WorkspaceStore } from '../../session/workspace-store';

/** The one error notification; it stays until closed or replaced. */
@Component({
  selector: 'app-error-toast',
  imports: [TranslatePipe],
  template: `
    @if (workspace.error(); as message) {
      <div class="ruvo-toast fixed bottom-4 end-4 z-50 max-w-[calc(100vw-2rem)]" role="status">
        <div class="ruvo-toast-entry alert alert-error items-start shadow-lg" role="alert">
          <span class="max-w-[28rem] break-words text-sm [overflow-wrap:anywhere]" data-testid="error-text">{{ message }}</span>
          <button type="button" class="btn btn-ghost btn-sm" data-testid="error-close" (click)="coordinator.dismissError()">
            {{ 'app.close' | translate }}
          </button>
        </div>
      </div>
    }
  `,
  styles: `
    .ruvo-toast-entry { animation: ruvo-toast-in 0.25s ease-out; }
    @keyframes ruvo-toast-in { from { opacity: 0; transform: scale(0.9); } to { opacity: 1; transform: scale(1); } }
    @media (prefers-reduced-motion: reduce) { .ruvo-toast-entry { animation: none; } }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ErrorToastComponent {
  protected readonly workspace = inject(WorkspaceStore);
  protected readonly coordinator = inject(WorkspaceCoordinator);
}
