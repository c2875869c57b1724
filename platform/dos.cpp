// DOS and the language run-time: delay, random numbers, the command tail,
// file search and reading, the heap, exit and the run-time error report.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/checksum.h"
#include "platform/clock.h"
#include "platform/pc.h"
#include "platform/rewind.h"
#include "platform/session.h"

namespace pc {

DosState dos;

namespace {

constexpr std::uint32_t kHeapSize = 560 * 1024;  // what a DOS 5 PC leaves free
constexpr std::uint32_t kParagraph = 16;         // DOS hands out memory in paragraphs
constexpr std::uint16_t kOutOfMemory = 203;

// The heap at one place for the whole process, as a PC's memory is: the
// program's pointers into it hold over a seek, which puts its bytes back.
alignas(kParagraph) std::uint8_t heap[kHeapSize];
std::vector<int> openFiles;  // host descriptors, by handle
// The first file the program opens holds the run's data.
constexpr FileHandle kDataFile = 0;

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// A regular file, or a link to one: nothing else is a DOS file.
bool IsOrdinaryFile(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// DOS matches names in any letter case. Of the files in `folder` whose
// names match, the canonical capital spelling wins, then all small letters,
// then the first other spelling in name order.
std::optional<std::string> FindInFolder(const std::filesystem::path& folder,
                                        std::string_view name) {
  for (const std::string& spelling : {Upper(name), Lower(name)})
    if (IsOrdinaryFile(folder / spelling)) return (folder / spelling).string();
  std::vector<std::string> others;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string found = entry.path().filename().string();
    if (Lower(found) == Lower(name) && IsOrdinaryFile(folder / found)) others.push_back(found);
  }
  if (others.empty()) return std::nullopt;
  return (folder / *std::min_element(others.begin(), others.end())).string();
}

// The host path of a file of the current folder, or of the fallback folder
// when the current one lacks it.
std::optional<std::string> ResolveDosName(std::string_view name) {
  if (std::optional<std::string> path = FindInFolder(dos.folder, name)) return path;
  if (dos.fallbackFolder.empty()) return std::nullopt;
  return FindInFolder(dos.fallbackFolder, name);
}

int HostDescriptor(FileHandle file) {
  if (file < 0 || file >= static_cast<int>(openFiles.size()) || openFiles[file] < 0)
    RaiseRunError(6, RunTimeUnit::kFiles);  // invalid handle
  return openFiles[file];
}

}  // namespace

std::uint16_t DosErrorOf(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EBADF:
      return 6;
    case EIO:
      return 30;  // read fault
    default:
      return 5;  // access denied
  }
}

[[noreturn]] void RaiseRunError(std::uint16_t code, RunTimeUnit unit) {
  EndProgram({ProgramEnd::How::kRunError, code, {code, unit}});
}

std::string RunErrorReport(const RunTimeError& error) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %u at %04X:0000.", error.code,
                static_cast<unsigned>(error.unit));
  return line;
}

void CloseFiles() {
  for (int descriptor : openFiles)
    if (descriptor >= 0) close(descriptor);
  openFiles.clear();
}

DosMark MarkDos() {
  DosMark mark{dos.randSeed, dos.heapUsed, dos.dataChecksum, dos.dataRead, {}};
  for (const int descriptor : openFiles) mark.fileOffsets.push_back(lseek(descriptor, 0, SEEK_CUR));
  return mark;
}

void ReturnDosTo(const DosMark& mark) {
  dos.randSeed = mark.randSeed;
  dos.heapUsed = mark.heapUsed;
  dos.dataChecksum = mark.dataChecksum;
  dos.dataRead = mark.dataRead;
  // The files opened since are closed; those open then read on from where
  // they were.
  while (openFiles.size() > mark.fileOffsets.size()) {
    if (openFiles.back() >= 0) close(openFiles.back());
    openFiles.pop_back();
  }
  for (std::size_t i = 0; i < openFiles.size(); ++i)
    if (openFiles[i] >= 0) lseek(openFiles[i], mark.fileOffsets[i], SEEK_SET);
}

MemoryRegion HeapInUse() { return {heap, dos.heapUsed}; }

void Delay(std::uint16_t milliseconds) {
  AdvanceTo(machine.time + std::int64_t{milliseconds} * 1000000);
}

std::uint32_t TimeOfDaySeed() {
  // The time of day in hundredths of a second, as DOS gives it.
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() / 10 % 8640000);
}

void Randomize() { dos.randSeed = dos.seed ? *dos.seed : TimeOfDaySeed(); }

std::string FirstArgument() {
  const std::string& tail = dos.commandTail;
  const auto start = std::find_if(tail.begin(), tail.end(),
                                  [](char c) { return static_cast<unsigned char>(c) > 32; });
  const auto end =
      std::find_if(start, tail.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
  return std::string(start, end);
}

std::uint16_t FindFirst(std::string_view name) {
  Charge(Service::kDosCall);
  return ResolveDosName(name) ? kDosOk : kDosNoMoreFiles;
}

namespace {

// The host file DOS opens for `name`, read only, or -1 with the DOS error
// in `error`. Non-blocking, so that a file swapped for a FIFO after the
// search cannot hang the open; then only a regular file is accepted.
int OpenHostFile(std::string_view name, std::uint16_t& error) {
  const std::optional<std::string> path = ResolveDosName(name);
  if (!path) {
    error = kDosFileNotFound;
    return -1;
  }
  const int descriptor = open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    error = DosErrorOf(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    error = kDosFileNotFound;
    return -1;
  }
  return descriptor;
}

}  // namespace

FileHandle OpenFile(std::string_view name) {
  Charge(Service::kDosCall);
  // The error is raised out here, where no frame holds the path: the end
  // of the program unwinds nothing.
  std::uint16_t error = kDosOk;
  const int descriptor = OpenHostFile(name, error);
  if (descriptor < 0) RaiseRunError(error, RunTimeUnit::kFiles);
  openFiles.push_back(descriptor);
  if (!dos.dataChecksum) dos.dataChecksum = 0;  // the CRC-32 of nothing read yet
  return static_cast<FileHandle>(openFiles.size() - 1);
}

std::uint32_t FileSize(FileHandle file) {
  Charge(Service::kDosCall);
  struct stat info {};
  if (fstat(HostDescriptor(file), &info) != 0)
    RaiseRunError(DosErrorOf(errno), RunTimeUnit::kFiles);
  return static_cast<std::uint32_t>(std::min<off_t>(info.st_size, 0xFFFFFFFF));
}

std::uint16_t BlockRead(FileHandle file, std::uint8_t* buffer, std::uint16_t count) {
  Charge(Service::kDosCall);
  const int descriptor = HostDescriptor(file);
  std::uint16_t done = 0;
  while (done < count) {
    const ssize_t got = read(descriptor, buffer + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RaiseRunError(DosErrorOf(errno), RunTimeUnit::kFiles);
    if (got == 0) break;
    done = static_cast<std::uint16_t>(done + got);
  }
  // The bytes as the program has them, never the file read again by name:
  // it may have changed since.
  if (file == kDataFile) {
    dos.dataChecksum = Crc32({buffer, done}, *dos.dataChecksum);
    dos.dataRead = true;
  }
  ChargeMany(Service::kFileByte, done);
  return done;
}

std::uint8_t* GetMem(std::uint16_t size) {
  Charge(Service::kDosCall);
  const std::uint32_t paragraphs = (std::uint32_t{size} + kParagraph - 1) / kParagraph;
  if (dos.heapUsed + paragraphs * kParagraph > kHeapSize)
    RaiseRunError(kOutOfMemory, RunTimeUnit::kHeap);
  std::uint8_t* block = heap + dos.heapUsed;
  dos.heapUsed += paragraphs * kParagraph;
  std::fill_n(block, size, std::uint8_t{0});
  return block;
}

[[noreturn]] void Halt(std::uint8_t code) { EndProgram({ProgramEnd::How::kHalted, code, {}}); }

}  // namespace pc
