// Packed pages: a control byte below 128 is followed by that many bytes
// plus one, as they are; one of 128 or more by one byte that stands for
// (control - 125) copies of itself, 3 to 130. A machine's memory is mostly
// long runs (a black screen, a blank text page, an empty stack's bottom),
// so this keeps most of a page in a few bytes and reads back at memory
// speed.
#include "platform/pages.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

constexpr std::size_t kShortestRun = 3;
constexpr std::size_t kLongestRun = 130;
constexpr std::size_t kLongestLiteral = 128;

std::size_t packedBytes = 0;

// What a page costs besides its packed bytes: itself, the shared pointer's
// count and two allocations' headers.
constexpr std::size_t kPageCost = sizeof(PackedPage) + 2 * sizeof(long) + 2 * 16;

std::size_t RunAt(const std::uint8_t* bytes, std::size_t at, std::size_t size) {
  std::size_t run = 1;
  while (at + run < size && run < kLongestRun && bytes[at + run] == bytes[at]) ++run;
  return run;
}

std::vector<std::uint8_t> Pack(const std::uint8_t* bytes, std::size_t size) {
  // At most one control byte per literal of 128 more than the bytes.
  std::uint8_t packed[kPageSize + kPageSize / kLongestLiteral + 1];
  std::size_t out = 0;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t run = RunAt(bytes, at, size);
    if (run >= kShortestRun) {
      packed[out++] = static_cast<std::uint8_t>(128 + run - kShortestRun);
      packed[out++] = bytes[at];
      at += run;
      continue;
    }
    // As they are, up to where a run begins.
    std::size_t end = at + 1;
    while (end < size && end - at < kLongestLiteral && RunAt(bytes, end, size) < kShortestRun)
      ++end;
    packed[out++] = static_cast<std::uint8_t>(end - at - 1);
    std::memcpy(packed + out, bytes + at, end - at);
    out += end - at;
    at = end;
  }
  return std::vector<std::uint8_t>(packed, packed + out);
}

// The page pieces of `region`: from its start to the next page boundary,
// whole pages, and the rest.
template <typename Visit>
void ForEachPiece(const MemoryRegion& region, Visit visit) {
  std::uint8_t* at = region.start;
  std::uint8_t* const end = region.start + region.size;
  while (at < end) {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    const std::size_t toBoundary = kPageSize - address % kPageSize;
    const auto size = std::min<std::size_t>(toBoundary, static_cast<std::size_t>(end - at));
    visit(at, size);
    at += size;
  }
}

// The page of `earlier` most likely to hold the piece at `at`: the one of
// the same page of memory. A page is only bytes: any page that holds them
// serves, wherever it was copied from.
const std::shared_ptr<const PackedPage>* Candidate(const MemoryCopy* earlier,
                                                   const std::uint8_t* at) {
  if (earlier == nullptr || earlier->pages.empty()) return nullptr;
  const auto page = [](const std::uint8_t* address) {
    return reinterpret_cast<std::uintptr_t>(address) / kPageSize;
  };
  if (page(at) < page(earlier->region.start)) return nullptr;
  const std::uintptr_t index = page(at) - page(earlier->region.start);
  return index < earlier->pages.size() ? &earlier->pages[index] : nullptr;
}

}  // namespace

PackedPage::PackedPage(const std::uint8_t* bytes, std::size_t size)
    : packed_(Pack(bytes, size)), size_(size) {
  packedBytes += packed_.capacity() + kPageCost;
}

PackedPage::~PackedPage() { packedBytes -= packed_.capacity() + kPageCost; }

bool PackedPage::Holds(const std::uint8_t* bytes, std::size_t size) const {
  if (size != size_) return false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < packed_.size();) {
    const std::uint8_t control = packed_[i++];
    if (control >= 128) {
      const std::size_t run = control - 128 + kShortestRun;
      const std::uint8_t value = packed_[i++];
      for (std::size_t k = 0; k < run; ++k)
        if (bytes[at + k] != value) return false;
      at += run;
    } else {
      const std::size_t count = control + 1u;
      if (std::memcmp(bytes + at, &packed_[i], count) != 0) return false;
      i += count;
      at += count;
    }
  }
  return true;
}

void PackedPage::Unpack(std::uint8_t* into) const {
  for (std::size_t i = 0; i < packed_.size();) {
    const std::uint8_t control = packed_[i++];
    if (control >= 128) {
      const std::size_t run = control - 128 + kShortestRun;
      std::memset(into, packed_[i++], run);
      into += run;
    } else {
      const std::size_t count = control + 1u;
      std::memcpy(into, &packed_[i], count);
      i += count;
      into += count;
    }
  }
}

MemoryCopy CopyMemory(const MemoryRegion& region, const MemoryCopy* earlier) {
  MemoryCopy copy;
  copy.region = region;
  ForEachPiece(region, [&](const std::uint8_t* at, std::size_t size) {
    const std::shared_ptr<const PackedPage>* same = Candidate(earlier, at);
    if (same != nullptr && (*same)->Holds(at, size)) {
      copy.pages.push_back(*same);
    } else {
      copy.pages.push_back(std::make_shared<const PackedPage>(at, size));
    }
  });
  return copy;
}

void PutBack(const MemoryCopy& copy) {
  std::size_t index = 0;
  ForEachPiece(copy.region,
               [&](std::uint8_t* at, std::size_t) { copy.pages[index++]->Unpack(at); });
}

std::size_t PackedPageBytes() { return packedBytes; }

}  // namespace pc
