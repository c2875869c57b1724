/*
 * Opens a file or standard input, refuses what is neither a regular file nor a pipe, and hands out
 * its bytes through one buffer. The bytes not yet taken lie from at_ up to end_: Get and Read move
 * at_ forward, and Fill alone reads from the descriptor. The end of the file and a failed read
 * look alike to callers, so error_ has to tell them apart.
 */
#include "tools/mkland/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mkland {
namespace {

// Why a file of this type is no picture to read, or "" when it may be.
std::string Refusal(mode_t mode) {
  if (S_ISREG(mode) || S_ISFIFO(mode)) return "";
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  return "not a regular file or a pipe";
}

}  // namespace

Input::~Input() {
  if (fd_ >= 0) ::close(fd_);
}

bool Input::Open(const std::string& path, std::string& error) {
  std::string refusal = path == kStandardInput ? OpenStandardInput() : OpenFile(path);
  if (!refusal.empty()) {
    error = "cannot read: " + refusal;
    return false;
  }
  return true;
}

std::string Input::OpenFile(const std::string& path) {
  struct stat status {};
  // Looked at before open, since opening a device can already have an effect; stat follows
  // symbolic links, so a link counts as its target.
  if (::stat(path.c_str(), &status) != 0) return std::strerror(errno);
  if (std::string refusal = Refusal(status.st_mode); !refusal.empty()) return refusal;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return std::strerror(errno);
  return RefusalOfOpened();  // the path may have changed since
}

std::string Input::OpenStandardInput() {
  // A copy of its own, so that it is closed as a file is.
  fd_ = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return std::strerror(errno);
  return RefusalOfOpened();
}

std::string Input::RefusalOfOpened() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return std::strerror(errno);
  return Refusal(status.st_mode);
}

bool Input::Fill() {
  // A failed read is final: later calls do not try again.
  if (fd_ < 0 || error_ != 0) return false;
  // What is left moves to the front, to make room behind it.
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(at_),
            buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
  end_ -= at_;
  at_ = 0;
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) return false;
    if (errno != EINTR) {
      error_ = errno;
      return false;
    }
  }
}

std::span<const std::uint8_t> Input::Ahead(std::size_t count) {
  // A larger count would leave Fill no room, and a read of 0 bytes looks like the end of the file.
  count = std::min(count, buffer_.size());
  while (end_ - at_ < count && Fill()) {
  }
  // The span points into buffer_, so it holds only until the next Fill moves the bytes.
  return std::span(buffer_).subspan(at_, std::min(count, end_ - at_));
}

int Input::Peek() {
  if (at_ == end_ && !Fill()) return -1;
  return buffer_[at_];
}

int Input::Get() {
  const int byte = Peek();
  if (byte >= 0) ++at_;
  return byte;
}

std::size_t Input::Read(std::uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (at_ == end_ && !Fill()) break;
    const std::size_t part = std::min(count - done, end_ - at_);
    std::memcpy(out + done, buffer_.data() + at_, part);
    at_ += part;
    done += part;
  }
  return done;
}

}  // namespace mkland
