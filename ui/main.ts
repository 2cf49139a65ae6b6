import { bootstrapApplication } from '@angular/platform-browser';
import { appConfig } from './app/app.config';
import { AppComponent } from './app/app.component';
import { releaseLaunchScreen } from './app/launch-screen';

bootstrapApplication(AppComponent, appConfig).catch((err) => {
  console.error('ruvo: start-up failed', err);
  releaseLaunchScreen();
});
