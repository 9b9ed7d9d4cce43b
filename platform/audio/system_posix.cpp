// SPDX-License-Identifier: MIT
// Linux, the BSDs and macOS.
#include <fcntl.h>
#include <unistd.h>

#include "platform/audio/system.h"

namespace kalvorinth::sdl {

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

void without_stderr(const std::function<void()>& work) {
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Standard error is redirected only once a copy of it is saved, since without one it could not
  // be put back.
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
  // The destructor puts standard error back on leaving the scope, even if work() throws.
  struct Restore {
    int saved;
    ~Restore() {
      if (saved < 0) return;
      ::dup2(saved, STDERR_FILENO);
      ::close(saved);
    }
  } restore{saved};
  work();
}

}  // namespace kalvorinth::sdl
