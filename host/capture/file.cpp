// Output files: POSIX descriptors, so that every failure has its errno.
#include "host/capture/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace host {
namespace {

// Large enough that a frame costs a few system calls, not thousands.
constexpr std::size_t kBufferSize = 1 << 16;

// The name a file beside `path` takes until it replaces it: in its folder
// (so that a rename gives it the name), hidden, after `path` and this
// process.
std::string NameBeside(const std::string& path, int attempt) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + "." + std::to_string(getpid()) + "-" +
         std::to_string(attempt);
}

// The folder of `path`, as open() takes it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file in the folder of `path` that has no name yet, so that a run
// killed while it is written leaves nothing behind; where the file system
// has no such files, one under a hidden name beside `path`, that name in
// `temporary`. The file it will replace lends it its permissions.
int CreateBeside(const std::string& path, std::string& temporary) {
  int descriptor = open(FolderOf(path).c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0666);
  // EISDIR: a system that knows no O_TMPFILE.
  if (descriptor < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      temporary = NameBeside(path, attempt);
      descriptor = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor >= 0 || errno != EEXIST) break;  // EEXIST: left by a run that was killed
    }
  }
  if (descriptor < 0) {
    temporary.clear();
    return -1;
  }
  struct stat replaced {};
  if (stat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
    fchmod(descriptor, replaced.st_mode & 07777);
  return descriptor;
}

// Gives the nameless file `descriptor` the name `path`, replacing what has
// it: a hidden name beside it first (a name cannot be linked over another),
// then the rename. Only between the two would a kill leave a file.
bool NameOver(int descriptor, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string beside = NameBeside(path, attempt);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, beside.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (std::rename(beside.c_str(), path.c_str()) == 0) return true;
    const int error = errno;
    unlink(beside.c_str());
    errno = error;
    return false;
  }
  errno = EEXIST;
  return false;
}

}  // namespace

OutputFile::~OutputFile() {
  Close();
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Create(const std::string& path, Existing existing) {
  if (existing == Existing::kReplace) {
    descriptor_ = CreateBeside(path, temporary_);
    if (descriptor_ < 0) return Failed(errno);
    nameless_ = temporary_.empty();
    path_ = path;
    return true;
  }
  descriptor_ = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_EXCL, 0666);
  // Only a file made here is ours to remove.
  if (descriptor_ >= 0) {
    path_ = path;
    return true;
  }
  why_ = errno == EEXIST ? "it exists already" : std::strerror(errno);
  return false;
}

bool OutputFile::Failed(int error) {
  if (why_.empty()) why_ = std::strerror(error);
  return false;
}

bool OutputFile::Write(const void* data, std::size_t size) {
  if (descriptor_ < 0 || !why_.empty()) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (buffer_.size() + size > kBufferSize && !Flush()) return false;
  if (size >= kBufferSize) return WriteAll(bytes, size);
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return true;
}

bool OutputFile::Flush() {
  if (descriptor_ < 0 || !why_.empty()) return false;
  const bool written = WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
  return written;
}

bool OutputFile::WriteAll(const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(descriptor_, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return Failed(wrote < 0 ? errno : ENOSPC);
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool OutputFile::Close() {
  if (descriptor_ < 0) return why_.empty();
  const bool flushed = Flush();
  const bool closed = close(descriptor_) == 0;
  if (!closed) Failed(errno);
  descriptor_ = -1;
  return flushed && closed;
}

bool OutputFile::Place() {
  if (descriptor_ < 0 || !Flush()) return false;
  if (nameless_ && !NameOver(descriptor_, path_)) return Failed(errno);
  if (!temporary_.empty() && std::rename(temporary_.c_str(), path_.c_str()) != 0)
    return Failed(errno);
  temporary_.clear();
  nameless_ = false;
  return Close();
}

void OutputFile::Remove() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  // A nameless file vanishes with its descriptor; `path_` is then the file
  // it was to replace.
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
  } else if (!nameless_ && !path_.empty()) {
    unlink(path_.c_str());
  }
  temporary_.clear();
  path_.clear();
  nameless_ = false;
}

}  // namespace host
