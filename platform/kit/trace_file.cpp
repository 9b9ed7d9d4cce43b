// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>

#include "platform/kit/trace.h"

namespace kalvorinth {

bool TraceFile::open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error = "cannot write the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void TraceFile::write(const std::string& line) {
  if (!file_.is_open()) return;
  file_ << line << '\n';
  file_.flush();
}

}  // namespace kalvorinth
