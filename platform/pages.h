// Copies of memory kept compactly: the bytes in pages of 4 KB at the
// address's own page boundaries, each page packed (a run of one byte value
// held in two bytes) and shared with an earlier copy wherever it has not
// changed. Many copies of a machine that changes little cost little more
// than one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pc {

constexpr std::size_t kPageSize = 4096;

// A stretch of memory.
struct MemoryRegion {
  std::uint8_t* start;
  std::size_t size;
};

// The bytes of one page (or of the part of it a region covers), packed.
class PackedPage {
 public:
  PackedPage(const std::uint8_t* bytes, std::size_t size);
  ~PackedPage();
  PackedPage(const PackedPage&) = delete;
  PackedPage& operator=(const PackedPage&) = delete;

  // True when these are the page's bytes.
  bool Holds(const std::uint8_t* bytes, std::size_t size) const;
  void Unpack(std::uint8_t* into) const;

 private:
  std::vector<std::uint8_t> packed_;
  std::size_t size_;
};

// A copy of a region of memory, to be put back at the same place.
struct MemoryCopy {
  MemoryRegion region{nullptr, 0};
  std::vector<std::shared_ptr<const PackedPage>> pages;
};

// Copies `region`, sharing every page that `earlier` (a copy of a region
// that may lie elsewhere in part, or nullptr) holds unchanged.
MemoryCopy CopyMemory(const MemoryRegion& region, const MemoryCopy* earlier);

// Writes the copy's bytes back where they were.
void PutBack(const MemoryCopy& copy);

// The bytes that the packed pages alive hold, all copies together.
std::size_t PackedPageBytes();

}  // namespace pc
