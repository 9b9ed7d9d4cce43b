// SPDX-License-Identifier: MIT
// Linked into the window test programs only. SDL and the X and audio libraries it loads
// keep allocations until the process exits, and the libraries they were made in are
// unloaded by then, so LeakSanitizer can neither name nor suppress them by module: leak
// checking is off in these processes. AddressSanitizer's other checks stay on; the
// core's own tests keep leak checking.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
