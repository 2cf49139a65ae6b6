import { DOCUMENT } from '@angular/common';
import { inject, Injectable } from '@angular/core';

/** KaTeX's stylesheet and fonts: their own unhashed bundle, built beside the application. */
const MATH_STYLESHEET = 'katex.css';

/** Links the math stylesheet once, the first time a document shows typeset math. */
@Injectable({ providedIn: 'root' })
export class MathStylesheet {
  private readonly document = inject(DOCUMENT);
  private linked = false;

  ensure(): void {
    if (this.linked) return;
    this.linked = true;
    if (this.document.querySelector(`link[href="${MATH_STYLESHEET}"]`)) return;
    const link = this.document.createElement('link');
    link.rel = 'stylesheet';
    link.href = MATH_STYLESHEET;
    link.onerror = () => {
      link.remove();
      this.linked = false;
      console.warn('ruvo: failed to load the math stylesheet');
    };
    this.document.head.appendChild(link);
  }
}
