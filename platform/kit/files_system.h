// SPDX-License-Identifier: MIT
#pragma once
// What the program's files (files.cpp) ask of the system, one side for each kind:
// files_posix.cpp and files_windows.cpp. Where a step can fail it returns false (or -1)
// with the reason in errno, which reason() puts in words.
//
// Kept as steps of each system's own because Windows' rules differ from POSIX's where a
// promise depends on them: its rename does not replace a file (replace() moves over it),
// its stat() says inode 0 for every file (one file is known by the volume's serial number
// and the file's index), its C library adds '\r' to text files (every file is binary), its
// names reach the system as UTF-16 (given in UTF-8), and its errors are its own (put in
// the POSIX side's words).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvorinth::file_system {

// The reason for errno, in the same words on every system ("Broken pipe").
std::string reason();

// All of bytes to fd, at offset when one is given; a write that makes no progress is a
// full device.
bool write_all(int fd, std::string_view bytes, std::optional<std::uint64_t> offset = std::nullopt);

// Sets the end of the file at length.
bool cut_at(int fd, std::uint64_t length);

// Closes a file, checked: a file system may report a failed write only then.
bool close_file(int fd);

// Closes a file that will not be finished; one that open() made for nothing (made) is not
// left behind at target.
void close_abandoned(int fd, bool made, const std::string& target);

// Moves the temporary over target in one step, replacing a file there.
bool replace(const std::string& temporary, const std::string& target);

// Removes a temporary that will not be committed; a failure leaves nothing to report.
void remove_temporary(const std::string& path);

// Opens an input of the program for reading, looked at before it is opened: a regular file
// (its size in size) or a pipe. -1, with the reason in why, for anything else.
int open_input(const std::string& path, std::optional<std::uint64_t>& size, std::string& why);

// Up to length bytes of an input into block: how many, 0 at its end, -1 on a failure.
long long read_some(int fd, char* block, std::size_t length);

// Shared by both sides (in files.cpp): a name in the folder of target that nobody else
// uses, FOLDER/kalvorinth.part-XXXXXX, where the folder ends at the last of separators.
std::string temporary_beside(const std::string& target, std::string_view separators);

}  // namespace kalvorinth::file_system
