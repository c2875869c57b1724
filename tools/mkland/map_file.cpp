#include "tools/mkland/map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace mkland {
namespace {

// What is at `path` (the link itself for a symbolic link), or nullopt
// when nothing is; false when that could not be found out, errno set.
bool Look(const std::string& path, std::optional<struct stat>& found) {
  struct stat status {};
  found.reset();
  if (::lstat(path.c_str(), &status) == 0) found = status;
  return found || errno == ENOENT;
}

std::string WriteError(const std::string& path) {
  return path + ": cannot write: " + std::strerror(errno);
}

// A new file for `path`, in its folder so that it can take the name, with
// the permissions the map will have: those of the file it replaces, or
// what the umask leaves of rw-rw-rw- (as for any new file).
int CreateBeside(const std::string& path, const std::optional<struct stat>& existing,
                 std::string& temporary) {
  const std::filesystem::path target(path);
  std::string pattern = ".";
  pattern += target.filename().string();
  pattern += ".XXXXXX";
  temporary = (target.parent_path() / pattern).string();
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return -1;
  temporary = name.data();
  mode_t mode = 0;
  if (existing) {
    mode = existing->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// False, errno set, when `bytes` could not all be written.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Gives the whole file its name: over the old file when replacing, else
// only while nothing has the name. A file system that cannot rename so
// gets a hard link, which fails just the same when the name is taken.
bool Place(const std::string& temporary, const std::string& path, bool replace) {
  if (replace) return std::rename(temporary.c_str(), path.c_str()) == 0;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL) return false;
  if (::link(temporary.c_str(), path.c_str()) != 0) return false;
  ::unlink(temporary.c_str());
  return true;
}

}  // namespace

bool MayWrite(const std::string& path, bool replace, std::string& error) {
  std::optional<struct stat> existing;
  if (!Look(path, existing)) {
    error = WriteError(path);
  } else if (existing && S_ISDIR(existing->st_mode)) {
    error = path + " is a folder (-o names the map's file)";
  } else if (existing && !S_ISREG(existing->st_mode)) {
    error = path + " is not a regular file (mkland writes over files only)";
  } else if (existing && !replace) {
    error = path + " already exists (--force overwrites it)";
  } else {
    return true;
  }
  return false;
}

bool WriteStandardOutput(std::span<const std::uint8_t> bytes, std::string& error) {
  if (WriteAll(STDOUT_FILENO, bytes)) return true;
  error = std::string("standard output: cannot write: ") + std::strerror(errno);
  return false;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
               std::string& error) {
  std::optional<struct stat> existing;
  if (!MayWrite(path, replace, error) || !Look(path, existing)) return false;
  std::string temporary;
  const int fd = CreateBeside(path, existing, temporary);
  if (fd < 0) {
    error = WriteError(path);
    return false;
  }
  // Synced before it takes the name, so that after a crash the name holds
  // either the old map or the whole new one.
  bool done = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  int why = errno;
  if (::close(fd) != 0 && done) {
    done = false;
    why = errno;
  }
  if (done && Place(temporary, path, replace)) return true;
  if (done) why = errno;
  ::unlink(temporary.c_str());
  errno = why;
  error = WriteError(path);
  return false;
}

}  // namespace mkland
