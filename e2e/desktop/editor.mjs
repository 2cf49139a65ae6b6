// The code editor of the desktop window, as the tests reach it.

/**
 * Replaces the whole text of the editor through its own edit path, as typing would (the document
 * turns unsaved, drafts and the preview follow), once the editor is there. `undoStop` closes the
 * edit as one step of undo.
 */
export async function replaceEditorText(app, value, { undoStop = false } = {}) {
  await app.waitFor(`return !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`, { message: 'code editor' });
  await app.execute(
    `const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
     editor.executeEdits('e2e', [{ range: editor.getModel().getFullModelRange(), text: arguments[0] }]);
     if (arguments[1]) editor.pushUndoStop();`,
    value,
    undoStop,
  );
}
