// SPDX-License-Identifier: MIT
#include "platform/sdl/x11_watch.h"

#if defined(KALVORINTH_X11) && defined(SDL_VIDEO_DRIVER_X11)

#include "platform/audio/sdl_functions.h"

#ifdef KALVORINTH_XLIB_FILE

#include "platform/kit/late_library.h"

namespace {

enum : std::size_t { KALVORINTH_XLIB_FUNCTIONS(KALVORINTH_LATE_INDEX) };
constexpr const char* names[] = {KALVORINTH_XLIB_FUNCTIONS(KALVORINTH_LATE_NAME)};

kalvorinth::LateLibrary& late_library() {
  static kalvorinth::LateLibrary library(KALVORINTH_XLIB_FILE, names);
  return library;
}

// Xlib is there wherever SDL shows its windows on X (SDL itself loads it).
bool xlib_ready() {
  std::string error;
  return late_library().open(error);
}

}  // namespace

KALVORINTH_XLIB_FUNCTIONS(KALVORINTH_LATE_FORWARD)

#else

namespace {

bool xlib_ready() { return true; }

}  // namespace

#endif

namespace kalvorinth::sdl {
namespace {

// Xlib's error handler is one for the whole program, on every connection (SDL has two).
// It serves the last window watched and hands every other error to the handler it
// replaced (Xlib's: a message and exit).
XErrorHandler previous_handler = nullptr;
Window watched = None;
bool probing = false;  // a request that may fail on purpose is on its way
bool watched_gone = false;

int on_x_error(Display* display, XErrorEvent* error) {
  if (probing) return 0;
  // Once the window is gone, what still refers to it (its GL drawable, its input
  // selection, SDL's wake-up events, its own clean-up) fails; none of that is worth a word.
  if (watched_gone || (watched != None && error->resourceid == watched)) {
    watched_gone = true;
    return 0;
  }
  return previous_handler ? previous_handler(display, error) : 0;
}

// The window that a window's _NET_SUPPORTING_WM_CHECK names, or None.
Window supporting_window(Display* display, Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && items == 1)
    named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return named;
}

// A window manager that carries out full screen says so on the root window, naming a
// window of its own that says the same; a manager that died leaves a name that fails.
bool window_manager_runs(Display* display, Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  probing = true;
  const Window named = supporting_window(display, root, check);
  const bool confirmed = named != None && supporting_window(display, named, check) == named;
  XSync(display, False);
  probing = false;
  return confirmed;
}

}  // namespace

void take_x_errors() {
  if (!xlib_ready()) return;
  const XErrorHandler replaced = XSetErrorHandler(&on_x_error);
  if (replaced != &on_x_error) previous_handler = replaced;
}

X11Watch::X11Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  display_ = display;
  window_ = info.info.x11.window;
  watched = info.info.x11.window;
  watched_gone = false;
  window_manager_ = window_manager_runs(display, DefaultRootWindow(display));
  // The X events themselves, to see the window's DestroyNotify.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11Watch::destroyed_by(const SDL_Event& event) {
  if (!display_ || event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != window_) return false;
  gone_ = true;
  return true;
}

void X11Watch::before_destroy() {
  if (!gone_) return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.display = static_cast<Display*>(display_);
  unmapped.xunmap.event = window_;
  unmapped.xunmap.window = window_;
  XPutBackEvent(static_cast<Display*>(display_), &unmapped);
}

}  // namespace kalvorinth::sdl

#else

namespace kalvorinth::sdl {

void take_x_errors() {}
X11Watch::X11Watch(SDL_Window*) {}
bool X11Watch::destroyed_by(const SDL_Event&) { return false; }
void X11Watch::before_destroy() {}

}  // namespace kalvorinth::sdl

#endif
