// SPDX-License-Identifier: MIT
#pragma once
// Included last by every source file of the core. The core keeps no clock, does no
// input or output and draws no random numbers of its own: the platform supplies all three.
// Using any of them here is a compile error.

#pragma GCC poison printf fprintf puts fputs putchar fopen freopen fwrite fread scanf getchar
#pragma GCC poison rand srand random_device
#pragma GCC poison system_clock steady_clock high_resolution_clock
#pragma GCC poison cout cerr clog cin
#pragma GCC poison getenv localtime gmtime clock_gettime gettimeofday
