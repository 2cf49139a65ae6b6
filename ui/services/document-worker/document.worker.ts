/// <reference lib="webworker" />
// The one worker that reads the open documents for the page: the preview's renderer, the spell
// check's prose finder and the counts. Each service answers on a channel of its own.
import { openService } from './document-services';
import type { ServiceConnect } from './service-endpoint';

addEventListener('message', (event: MessageEvent<ServiceConnect>) => openService(event.data));
