import { serveCodeEditor } from '../code-editor/code-editor-service';
import { serveCounts } from '../counts/counts-service';
import { servePreview } from '../markdown/preview-service';
import { serveSpell } from '../spell/spell-service';
import type { DocumentService, ServiceConnect } from './service-endpoint';

const SERVICES: Readonly<Record<DocumentService, (port: MessagePort) => void>> = {
  preview: servePreview,
  spell: serveSpell,
  counts: serveCounts,
  'code-editor': serveCodeEditor,
};

/** Starts answering one service's requests on the port the page sent. */
export function openService({ connect, port }: ServiceConnect): void {
  SERVICES[connect](port);
  port.start();
}
