// Watches an X screen and prints how much "ink" it shows, so a benchmark can tell when a program's
// text is on screen without any help from the program. Ink is the number of pixels whose
// brightness differs clearly from their left neighbour: edges, which text has by the thousand
// and flat backgrounds, splash colours and empty windows have few of. Theme-independent.
//
//   ruvo_screen_ink [interval-ms]     (DISPLAY chooses the screen)
//
// Prints "<ms since the epoch> <ink>" each time the figure changes, until stdin closes. Uses
// MIT-SHM when the server offers it, so a sample costs a copy, not a socket transfer.

#include <sys/ipc.h>
#include <sys/shm.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

constexpr int kEdge = 48;  // brightness step (0-255) that counts as an edge

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct DisplayClose {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// One shared-memory image of the root window, detached and freed on every path out.
class ShmImage {
 public:
  ShmImage(Display* display, int screen, unsigned width, unsigned height) : display_(display) {
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                             nullptr, &info_, width, height);
    if (!image_) return;
    info_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    attached_ = XShmAttach(display, &info_);
    XSync(display, False);
    shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  }
  ~ShmImage() {
    if (attached_) XShmDetach(display_, &info_);
    if (info_.shmaddr) shmdt(info_.shmaddr);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  bool ok() const { return attached_; }
  XImage* take(Window root) { return XShmGetImage(display_, root, image_, 0, 0, AllPlanes) ? image_ : nullptr; }

 private:
  Display* display_;
  XShmSegmentInfo info_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

long ink_of(const XImage* image) {
  long ink = 0;
  for (int y = 0; y < image->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
    int previous = -1;
    for (int x = 0; x < image->width; ++x) {
      const uint32_t p = row[x];
      const int lum = static_cast<int>((((p >> 16) & 0xff) * 3 + ((p >> 8) & 0xff) * 6 + (p & 0xff)) / 10);
      if (previous >= 0 && std::abs(lum - previous) >= kEdge) ++ink;
      previous = lum;
    }
  }
  return ink;
}

bool stdin_closed() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return false;
  char buffer[64];
  return read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int interval_ms = argc > 1 ? std::atoi(argv[1]) : 40;
  std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "screen_ink: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display.get());
  const Window root = RootWindow(display.get(), screen);
  XWindowAttributes attributes;
  XGetWindowAttributes(display.get(), root, &attributes);
  if (attributes.depth < 24) {
    std::fprintf(stderr, "screen_ink: needs a 24-bit screen\n");
    return 1;
  }
  const auto width = static_cast<unsigned>(attributes.width);
  const auto height = static_cast<unsigned>(attributes.height);
  ShmImage shm(display.get(), screen, width, height);
  long last = -1;
  while (!stdin_closed()) {
    const long long at = now_ms();
    long ink = 0;
    if (shm.ok()) {
      if (XImage* image = shm.take(root)) ink = ink_of(image);
    } else if (XImage* image = XGetImage(display.get(), root, 0, 0, width, height, AllPlanes, ZPixmap)) {
      ink = ink_of(image);
      XDestroyImage(image);
    }
    if (ink != last) {
      std::printf("%lld %ld\n", at, ink);
      std::fflush(stdout);
      last = ink;
    }
    usleep(static_cast<useconds_t>(interval_ms) * 1000);
  }
  return 0;
}
