// SPDX-License-Identifier: MIT
// Linked into the program in the sanitizer build only. Where a display is named, SDL 2.26
// opens the message bus library whenever it starts (the terminal's sound too) and never
// shuts it down, and that library keeps an allocation until the process exits:
// LeakSanitizer leaves that library's alone, quietly, and checks the rest of the program.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
