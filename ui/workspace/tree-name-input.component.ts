import {
  afterNextRender,
  ChangeDetectionStrategy,
  Component,
  computed,
  ElementRef,
  input,
  output,
  signal,
  viewChild,
} from '@angular/core';
import { TranslatePipe } from '@ngx-translate/core';
import { EntryKind, EntryNameError, validateEntryName } from './entry-name-validation';

/**
 * The text input of the tree's create and rename rows. It validates on every
 * keystroke against the sibling names, confirms on Enter and cancels on
 * Escape or when it loses the focus.
 */
@Component({
  selector: 'app-tree-name-input',
  imports: [TranslatePipe],
  template: `
    <input
      #field
      type="text"
      class="input input-xs h-[22px] w-full min-w-0 px-1 text-xs"
      [class.input-error]="error() !== null"
      [attr.aria-invalid]="error() !== null"
      [attr.aria-label]="label()"
      [placeholder]="placeholder()"
      [value]="initial()"
      (input)="onInput(field.value)"
      (keydown)="onKeyDown($event, field.value)"
      (blur)="finish(null)"
    />
    @if (error(); as code) {
      <p class="ruvo-tree-error text-error text-xs" [style.padding-left.px]="depth() * 16 + 42">
        {{ 'errors.' + code | translate }}
      </p>
    }
  `,
  host: { class: 'contents' },
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TreeNameInputComponent {
  readonly kind = input.required<EntryKind>();
  readonly initial = input('');
  readonly placeholder = input('');
  readonly label = input('');
  readonly depth = input(0);
  /** Lower-cased names the new name must not take. */
  readonly siblingNames = input<readonly string[]>([]);
  /** For a rename: the current name, which confirms as a cancel. */
  readonly currentName = input<string | null>(null);

  readonly confirmed = output<string>();
  readonly cancelled = output<void>();

  protected readonly error = signal<EntryNameError | null>(null);
  private readonly field = viewChild.required<ElementRef<HTMLInputElement>>('field');
  private done = false;
  protected readonly isRename = computed(() => this.currentName() !== null);

  constructor() {
    afterNextRender(() => {
      const field = this.field().nativeElement;
      this.error.set(null);
      field.focus();
      if (this.isRename()) field.select();
    });
  }

  protected onInput(text: string): void {
    this.error.set(validateEntryName(text, this.kind(), this.siblingNames()));
  }

  protected onKeyDown(event: KeyboardEvent, text: string): void {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      this.finish(null);
      return;
    }
    if (event.key !== 'Enter' || event.isComposing) return;
    event.preventDefault();
    const current = this.currentName();
    if (text.trim() === '' || (current !== null && text.trim() === current)) {
      this.finish(null);
      return;
    }
    const error = validateEntryName(text, this.kind(), this.siblingNames());
    this.error.set(error);
    if (error === null) this.finish(text);
  }

  /** Confirms with a name, or cancels with null; only the first call counts. */
  protected finish(name: string | null): void {
    if (this.done) return;
    this.done = true;
    if (name === null) this.cancelled.emit();
    else this.confirmed.emit(name);
  }
}
