import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { LucideAngularModule, Trash2 } from 'lucide-angular';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { ModalFrameComponent } from './modal-frame.component';

/** Confirms moving an entry to the Trash: its two buttons, or Escape as Cancel, where it opens. */
@Component({
  selector: 'app-delete-dialog',
  imports: [TranslatePipe, LucideAngularModule, ModalFrameComponent],
  template: `
    @if (coordinator.deletePrompt(); as prompt) {
      <app-modal-frame labelledBy="delete-title" layer="question" (cancel)="coordinator.cancelDelete()">
        <h2 id="delete-title" class="flex items-center gap-2 text-lg font-bold">
          <lucide-icon class="text-error" [img]="icons.Trash2" [size]="20" />
          {{ 'sidebar.deleteTitle' | translate }}
        </h2>
        <p class="mt-2 text-sm">{{ 'sidebar.deleteMessage' | translate: { name: prompt.name } }}</p>
        <div class="mt-6 flex justify-end gap-2">
          <button type="button" class="btn btn-ghost btn-sm" data-testid="delete-cancel" data-autofocus (click)="coordinator.cancelDelete()">{{ 'sidebar.deleteCancel' | translate }}</button>
          <button type="button" class="btn btn-error btn-sm" data-testid="delete-confirm" (click)="confirm()">{{ 'sidebar.deleteConfirm' | translate }}</button>
        </div>
      </app-modal-frame>
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class DeleteDialogComponent {
  protected readonly coordinator = inject(WorkspaceCoordinator);
  protected readonly icons = { Trash2 };

  protected confirm(): void {
    void this.coordinator.confirmDelete();
  }
}
