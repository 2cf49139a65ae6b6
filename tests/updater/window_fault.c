/* Preloaded into a copy of the real program to play a release that fails as its window opens:
 * RUVO_WINDOW_FAULT=crash dies of SIGSEGV there; =hang writes the file RUVO_WINDOW_FAULT_MARK
 * (so the test knows it got that far) and never returns. */
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct _GtkWidget GtkWidget;

void gtk_widget_show(GtkWidget* widget) {
  (void)widget;
  const char* fault = getenv("RUVO_WINDOW_FAULT");
  if (fault && strcmp(fault, "crash") == 0) raise(SIGSEGV);
  if (fault && strcmp(fault, "hang") == 0) {
    const char* mark = getenv("RUVO_WINDOW_FAULT_MARK");
    if (mark) close(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    for (;;) pause();
  }
  abort(); /* preloaded without a fault named: nothing here stands in for GTK */
}
