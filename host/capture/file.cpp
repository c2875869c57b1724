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

// A new file beside `path` (in its folder, so that it can take the name),
// named after it with a leading dot and this process's number; its name
// in `temporary`. The file it will replace lends it its permissions.
int CreateBeside(const std::string& path, std::string& temporary) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::string stem =
      path.substr(0, name) + "." + path.substr(name) + "." + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = stem + std::to_string(attempt);
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno == EEXIST) continue;  // left by a run that was killed
    struct stat replaced {};
    if (descriptor >= 0 && stat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
      fchmod(descriptor, replaced.st_mode & 07777);
    return descriptor;
  }
  return -1;
}

}  // namespace

OutputFile::~OutputFile() {
  Close();
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool OutputFile::Create(const std::string& path, Existing existing) {
  if (existing == Existing::kReplace) {
    descriptor_ = CreateBeside(path, temporary_);
    if (descriptor_ < 0) {
      temporary_.clear();
      return Failed(errno);
    }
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

bool OutputFile::CreateUnnamed(const std::string& beside) {
  const std::size_t slash = beside.rfind('/');
  std::string pattern =
      (slash == std::string::npos ? "" : beside.substr(0, slash + 1)) + ".recording-XXXXXX";
  descriptor_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor_ < 0) return Failed(errno);
  unlink(pattern.c_str());
  path_.clear();
  return true;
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
  if (temporary_.empty()) return why_.empty();
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return Failed(errno);
  temporary_.clear();
  return true;
}

void OutputFile::Remove() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  const std::string& written = temporary_.empty() ? path_ : temporary_;
  if (!written.empty()) std::remove(written.c_str());
  temporary_.clear();
}

}  // namespace host
