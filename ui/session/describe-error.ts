/** Looks up a text by key; answers the key itself when no table has it. */
export type TextLookup = (key: string, params?: Record<string, unknown>) => string;

/** The message carried by a rejection: the string itself, an error's message, or nothing. */
export function rejectionMessage(rejection: unknown): string {
  if (typeof rejection === 'string') {
    return rejection;
  }
  if (rejection instanceof Error) {
    return rejection.message;
  }
  if (rejection !== null && typeof rejection === 'object' && typeof (rejection as { message?: unknown }).message === 'string') {
    return (rejection as { message: string }).message;
  }
  return '';
}

/**
 * Turns a native error text ("code" or "code: detail") into the message for the user. A code
 * without a text of its own is shown as it came, so foreign error texts stay readable.
 */
export function describeError(rejection: unknown, lookup: TextLookup): string {
  const message = rejectionMessage(rejection);
  if (message === '') {
    return lookup('errors.unknown');
  }
  const [code, ...rest] = message.split(': ');
  const key = `errors.${code}`;
  const text = lookup(key, { detail: rest.join(': ') });
  return text === key ? message : text;
}
