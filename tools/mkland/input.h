// A picture file read from its start, through a buffer, so that a decoder
// can look at the header before it takes anything and read no more than
// the picture needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mkland {

// The name that stands for standard input, as it does for most tools.
inline constexpr std::string_view kStandardInput = "-";

class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens `path`, or standard input for kStandardInput: a regular file or
  // a pipe. Anything else is refused before it is read (reading a device
  // such as /dev/zero would not end); false and a message ("cannot read:
  // why") then.
  bool Open(const std::string& path, std::string& error);

  // The next `count` bytes (fewer at the end of the file), not taken.
  std::span<const std::uint8_t> Ahead(std::size_t count);
  // The next byte, or -1 at the end; Get takes it, Peek does not.
  int Get();
  int Peek();
  // Takes up to `count` bytes into `out`; fewer only at the end.
  std::size_t Read(std::uint8_t* out, std::size_t count);

  // The errno of a read that failed; 0 when every read succeeded, so that
  // a short picture is the file's own fault.
  int error() const { return error_; }

 private:
  // Opening, each returning why the file is refused, or "" when it is open.
  std::string OpenFile(const std::string& path);
  std::string OpenStandardInput();
  // Why the open file is no picture to read, by its type; "" when it may be.
  std::string RefusalOfOpened() const;

  // Reads more into the buffer after what it holds; false at the end of
  // the file or on an error.
  bool Fill();

  int fd_ = -1;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(std::size_t{1} << 16);
  std::size_t at_ = 0;   // the next byte to take
  std::size_t end_ = 0;  // the end of the bytes read
  int error_ = 0;
};

}  // namespace mkland
