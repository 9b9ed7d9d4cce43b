// SPDX-License-Identifier: MIT
#pragma once
// What the window must learn from the X server itself, where SDL does not say:
// - whether a window manager runs: without one (a kiosk, a bare X session, Xvfb) nobody
//   carries out SDL's full-screen request, and the window must cover its display itself;
// - whether the window was destroyed from outside (xdotool windowclose, a session's
//   clean-up): that ends the game like a close, where Xlib's own error handler would print
//   the errors that follow and end the program with status 1.
// On other video drivers, and in a build without X11, it learns nothing and does nothing.

#include <SDL.h>

namespace kalvorinth::sdl {

// Takes Xlib's error handler before SDL starts its video: SDL's own handler then hands
// every error on to this one (which hands on all but those about the watched window), and
// SDL gives this one back as it stops, while the errors about a destroyed window still
// come in.
void take_x_errors();

class X11Watch {
 public:
  // Watches a window SDL made, once its renderer is made (a GL renderer makes the X
  // window anew) and before it is shown.
  explicit X11Watch(SDL_Window* window);

  // False only on an X server with no window manager.
  bool window_manager() const { return window_manager_; }
  // Whether this event says that the window was destroyed.
  bool destroyed_by(const SDL_Event& event);
  // Just before SDL destroys the window. SDL first hides a window it takes for shown and
  // waits for the X server to say it is unmapped, which it never says of a window that is
  // gone: this says it in its place.
  void before_destroy();

 private:
  void* display_ = nullptr;  // the X connection, on X11
  unsigned long window_ = 0;
  bool gone_ = false;
  bool window_manager_ = true;
};

}  // namespace kalvorinth::sdl
