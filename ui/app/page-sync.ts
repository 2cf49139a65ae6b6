/** The page that fits the session: editor with a document, empty with only a folder, else welcome. */
export function targetPage(hasWorkspace: boolean, hasDocument: boolean): '/editor' | '/empty' | '/welcome' {
  if (hasWorkspace && hasDocument) {
    return '/editor';
  }
  return hasWorkspace ? '/empty' : '/welcome';
}
