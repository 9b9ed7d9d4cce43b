// SPDX-License-Identifier: MIT
#include "platform/kit/late_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include "platform/kit/report.h"

namespace kalvorinth {

bool LateLibrary::open(std::string& error) {
  if (functions_) return true;
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  // Its own functions first, not another library's of the same names.
  handle_ = ::dlopen(file_, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    error_ = why ? why : std::string(file_) + ": cannot be opened";
    error = error_;
    return false;
  }
  auto functions = std::make_unique<void*[]>(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    functions[i] = ::dlsym(handle_, names_[i]);
    if (!functions[i]) {
      error_ = std::string(file_) + " has no " + names_[i] + " (a version older than the one this program was built for)";
      error = error_;
      return false;
    }
  }
  functions_ = functions.release();
  return true;
}

void* LateLibrary::function(std::size_t index) {
  if (!functions_) {
    std::string error;
    if (!open(error)) {
      report(error);
      std::abort();
    }
  }
  return functions_[index];
}

}  // namespace kalvorinth
