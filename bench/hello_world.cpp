// SPDX-License-Identifier: MIT
// The least a C++ program costs to start, beside which the benchmark times the game's start.
#include <iostream>

int main() { std::cout << "hello, world\n"; }
