import { ChangeDetectionStrategy, Component } from '@angular/core';

// Holds the update dialog's place in the root component; it draws nothing until the update
// flow is built.
@Component({
  selector: 'app-update-dialog',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: '',
})
export class UpdateDialogComponent {}
