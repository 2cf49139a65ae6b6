import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, TriangleAlert } from 'lucide-angular';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { ModalFrameComponent } from './modal-frame.component';

/**
 * Asks what to do with unsaved changes: its three buttons, or Escape as Cancel. It opens focused on
 * Save, the answer that loses nothing.
 */
@Component({
  selector: 'app-unsaved-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  template: `
    @if (coordinator.unsavedPrompt(); as prompt) {
      <app-modal-frame labelledBy="unsaved-title" layer="question" (cancel)="coordinator.resolveUnsavedPrompt('cancel')">
        <h2 id="unsaved-title" class="flex items-center gap-2 text-lg font-bold">
          <lucide-icon class="text-warning" [img]="icons.TriangleAlert" [size]="20" />
          {{ 'unsaved.title' | translate }}
        </h2>
        <p class="mt-2 text-sm">{{ 'unsaved.message' | translate: { fileName: prompt.fileName } }}</p>
        <div class="mt-6 flex justify-end gap-2">
          <button type="button" class="btn btn-ghost btn-sm" data-testid="unsaved-cancel" (click)="coordinator.resolveUnsavedPrompt('cancel')">{{ 'unsaved.cancel' | translate }}</button>
          <button type="button" class="btn btn-outline btn-error btn-sm" data-testid="unsaved-discard" (click)="coordinator.resolveUnsavedPrompt('discard')">{{ 'unsaved.discard' | translate }}</button>
          <button type="button" class="btn btn-primary btn-sm" data-testid="unsaved-save" data-autofocus (click)="coordinator.resolveUnsavedPrompt('save')">{{ 'unsaved.save' | translate }}</button>
        </div>
      </app-modal-frame>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UnsavedDialogComponent {
  protected readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly icons = { TriangleAlert };
}
