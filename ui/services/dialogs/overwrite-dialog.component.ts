import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, TriangleAlert } from 'lucide-angular';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { ModalFrameComponent } from './modal-frame.component';

/**
 * Asks before a save replaces a file that changed on disk since it was loaded or last saved. It opens
 * on Cancel; Escape answers Cancel too.
 */
@Component({
  selector: 'app-overwrite-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  template: `
    @if (coordinator.overwritePrompt(); as prompt) {
      <app-modal-frame labelledBy="overwrite-title" (cancel)="coordinator.resolveOverwrite(false)">
        <h2 id="overwrite-title" class="flex items-center gap-2 text-lg font-bold">
          <lucide-icon class="text-warning" [img]="icons.TriangleAlert" [size]="20" />
          {{ 'disk.overwriteTitle' | translate }}
        </h2>
        <p class="mt-2 text-sm">{{ 'disk.overwriteMessage' | translate: { fileName: prompt.fileName } }}</p>
        <div class="mt-6 flex justify-end gap-2">
          <button type="button" class="btn btn-ghost btn-sm" data-testid="overwrite-cancel" data-autofocus (click)="coordinator.resolveOverwrite(false)">{{ 'disk.cancel' | translate }}</button>
          <button type="button" class="btn btn-outline btn-error btn-sm" data-testid="overwrite-confirm" (click)="coordinator.resolveOverwrite(true)">{{ 'disk.overwrite' | translate }}</button>
        </div>
      </app-modal-frame>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class OverwriteDialogComponent {
  protected readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly icons = { TriangleAlert };
}
