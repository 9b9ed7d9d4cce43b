// SPDX-License-Identifier: MIT
#include "tests/support/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace kalvorinth {
namespace {

// The games a test starts live (in the window, the terminal, tmux) keep their progress
// record in a folder of the test program's own, removed when it ends, never in the user's
// data folder, however the test is run.
struct OwnDataFolder {
  OwnDataFolder() {
    char pattern[] = "/tmp/kalvorinth-test-data-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    folder = pattern;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~OwnDataFolder() {
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  std::string folder;
} own_data_folder;

}  // namespace

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds interval) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(interval);
  }
  return condition();
}

Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
  std::swap(pid_, other.pid_);
  return *this;
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

Child Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& output, int keep_fd) {
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Child child = start_into(argv, env, fd, keep_fd);
  if (fd >= 0) ::close(fd);
  return child;
}

Child Child::start_into(const std::vector<std::string>& argv, const std::vector<std::string>& env, int output_fd,
                        int keep_fd) {
  // Everything the child needs is made before the fork: only async-signal-safe calls after it.
  std::vector<std::string> environment(env.begin(), env.end());
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const bool replaced = std::ranges::any_of(env, [&](const std::string& x) {
      const std::size_t name = x.find('=') + 1;
      return entry.compare(0, name, x, 0, name) == 0;
    });
    if (!replaced) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  Child child;
  child.pid_ = ::fork();
  if (child.pid_ == 0) {
    ::dup2(null_in, 0);
    ::dup2(output_fd, 1);
    ::dup2(output_fd, 2);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep_fd) ::close(fd);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(null_in);
  return child;
}

std::optional<int> Child::wait_for(std::chrono::milliseconds timeout) {
  std::optional<int> status;
  eventually(
      [&] {
        int raw = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        pid_ = -1;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        return true;
      },
      timeout, std::chrono::milliseconds(5));
  return status;
}

void Child::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void Child::signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

Ran run(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  Child child = Child::start_into(args, {}, out[1]);
  ::close(out[1]);
  Ran result;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd in{out[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) {
      child.signal(SIGKILL);
      break;
    }
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  const std::optional<int> status = child.wait_for(test_deadline);
  result.status = status && *status >= 0 ? *status : -1;
  return result;
}

bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool VirtualDisplay::start() {
  if (!have_program("Xvfb")) return false;
  int fds[2];
  if (::pipe(fds) != 0) return false;
  server_ = Child::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                          "tcp", "-noreset"},
                         {}, "/dev/null", fds[1]);
  ::close(fds[1]);
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return false;
  name_ = ":" + number;
  return true;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool contains_block(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
  for (std::size_t start = 0; start + block.size() <= lines.size(); ++start) {
    if (std::equal(block.begin(), block.end(), lines.begin() + static_cast<std::ptrdiff_t>(start))) return true;
  }
  return false;
}

int descendant_named(int pid, const std::string& name) {
  std::istringstream children(read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (int child = 0; children >> child;) {
    const std::string exe = read_file("/proc/" + std::to_string(child) + "/comm");
    if (exe.rfind(name.substr(0, 15), 0) == 0) return child;
    if (const int found = descendant_named(child, name)) return found;
  }
  return 0;
}

}  // namespace kalvorinth
