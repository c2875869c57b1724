// Writing the map file so that a failed write never costs the file that
// was there: the map goes into a new file beside it, which takes the
// name only once it is whole and on the disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mkland {

// Whether `path` may be written: it must not exist, or with `replace` be
// a regular file (a device, a folder or a link is never replaced); false
// and a message in `error` otherwise, which says when it is a folder.
bool MayWrite(const std::string& path, bool replace, std::string& error);

// Writes `bytes` to `path` under the same rule; false and a message in
// `error` when it fails, with `path` as it was.
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, bool replace,
               std::string& error);

// Writes `bytes` to standard output; false and a message in `error` when
// it fails.
bool WriteStandardOutput(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace mkland
