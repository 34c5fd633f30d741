/*
 * Prepares argument lists, finds executables and starts them detached through a double fork. When
 * a template is split before its values are substituted, blanks inside a value do not create
 * further arguments. Starting a program reports an exec failure back through a close-on-exec pipe,
 * so the caller learns the result without waiting for the program to finish.
 */
#include "platform/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::vector<std::string> launch_split_arguments(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  // in_arg tells an empty argument from none: a pair of quotes with nothing between them yields an
  // empty string, while a run of blanks yields nothing. An unclosed quote groups everything up to
  // the end of the text.
  bool in_arg = false, quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_arg = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_arg) args.push_back(std::move(current));
      // The string was moved from and must be cleared before it is filled again.
      current.clear();
      in_arg = false;
    } else {
      current += c;
      in_arg = true;
    }
  }
  if (in_arg) args.push_back(std::move(current));
  return args;
}

std::vector<std::string> launch_substitute(const std::vector<std::string>& args, std::string_view p1,
                                           std::string_view p2) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const std::string& arg : args) {
    std::string s;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] == '%' && i + 1 < arg.size() && (arg[i + 1] == '1' || arg[i + 1] == '2')) {
        s += arg[i + 1] == '1' ? p1 : p2;
        // Steps over the digit as well; a "%" before anything else, or at the end, is copied as it
        // stands.
        ++i;
      } else {
        s += arg[i];
      }
    }
    out.push_back(std::move(s));
  }
  return out;
}

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string launch_find_program(std::string_view name) {
  if (name.empty()) return {};
  const std::string n(name);
  if (n.find('/') != std::string::npos) return is_executable_file(n) ? n : std::string();
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = dirs.find(':');
    // Without a further colon the length is npos, which takes the rest of the list.
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry of PATH would mean the current folder: never looked in.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      candidate += '/';
      candidate += n;
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

bool launch_start(const std::vector<std::string>& argv, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (argv.empty() || argv[0].empty()) return fail("no program named");
  const std::string program = launch_find_program(argv[0]);
  if (program.empty()) return fail(argv[0] + ": program not found");
  // Everything the child needs is prepared before fork: between fork and exec only async-signal-safe calls.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers borrow the strings of argv, which stay alive until the exec; execv does not
  // change them.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int report[2];
  // A successful exec closes the write end by itself, so the parent reads end of file; a failed
  // one sends its errno first.
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    // Kept before the closes, which may overwrite errno.
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::string("fork: ") + std::strerror(e));
  }
  if (child == 0) {
    // The middle process starts the program in a grandchild and ends at once, so the program is never
    // this process's child (no zombie) and lives on in its own session.
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild < 0) {
        const int e = errno;
        (void)!::write(report[1], &e, sizeof e);
      }
      ::_exit(0);
    }
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDIN_FILENO);
      // If standard input was closed, open can return descriptor 0 itself, which must then stay
      // open.
      if (null_fd != STDIN_FILENO) ::close(null_fd);
    }
    ::execv(program.c_str(), args.data());
    const int e = errno;
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int child_errno = 0;
  ssize_t got;
  // Returns once an errno arrives or the last copy of the write end is closed, so the parent has
  // to close its own copy first.
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  // Reaps the middle process only, which ends right after its fork.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof child_errno) && child_errno != 0)
    return fail(program + ": " + std::strerror(child_errno));
  return true;
}

bool launch_open_default(const std::string& target, std::string* error) {
  if (target.empty()) {
    if (error) *error = "nothing to open";
    return false;
  }
  return launch_start({"xdg-open", target}, error);
}
