// Files that the outputs write: made new or replaced as asked, written
// through a buffer, and telling why the first write that failed failed, so
// that an output can say so and remove what it left.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

class OutputFile {
 public:
  enum class Existing { kRefuse, kReplace };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates `path` for writing (readable by all, as files a person makes);
  // false with why() set when it cannot be, or when it exists and
  // `existing` refuses that. A file that may replace another is written
  // without a name (or, where the file system has no nameless files,
  // under a hidden one in the same folder) and takes its name at Place(),
  // so that a write that fails, or a kill, leaves the earlier file whole
  // and nothing beside it.
  bool Create(const std::string& path, Existing existing);

  // False once a write has failed (this one or an earlier one).
  bool Write(const void* data, std::size_t size);

  // Writes out the buffer; false when a write failed.
  bool Flush();

  // Flushes and closes; false when a write or the close failed.
  bool Close();

  // Flushes a file that may replace another, gives it its name and
  // closes it; false with why() set when it cannot.
  bool Place();

  // Closes and removes the file (a partial file is worth nothing).
  void Remove();

  // The descriptor, for a library that writes the file itself (through
  // /proc/self/fd).
  int descriptor() const { return descriptor_; }
  // Why the file could not be made or written ("No space left on device").
  const std::string& why() const { return why_; }

 private:
  bool Failed(int error);
  bool WriteAll(const unsigned char* bytes, std::size_t size);

  int descriptor_ = -1;
  std::string path_;
  std::string temporary_;  // the name it is written under until placed, if any
  bool nameless_ = false;  // it has no name until placed
  std::string why_;
  std::vector<unsigned char> buffer_;
};

}  // namespace host
