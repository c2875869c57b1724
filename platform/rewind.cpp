#include "platform/rewind.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/pages.h"
#include "platform/program_stack.h"
#include "platform/session.h"

// The bounds of the programs' data segment: the linker's names for the
// section that PC_DATA (platform/pc.h) puts every program global in. Weak:
// a build without a program has no such section.
extern "C" {
extern std::uint8_t __start_pc_program_data[] __attribute__((weak));
extern std::uint8_t __stop_pc_program_data[] __attribute__((weak));
}

namespace pc {

namespace {

static_assert(std::is_trivially_copyable_v<Machine>, "a saved point copies the machine's bytes");

// What the points may take: seeking keeps at most 64 MB natively and 128
// MB in the page, with the points' bookkeeping counted, and a point being
// made and what the allocator keeps of freed ones on top. The page's
// points are apart half as long at the same run length, for the page runs
// about a third as fast.
#ifdef __EMSCRIPTEN__
constexpr std::size_t kBudget = 112u << 20;
#else
constexpr std::size_t kBudget = 48u << 20;
#endif
// A point a second at first, so that a seek in a short run goes on from
// at most a second before its instant.
constexpr std::int64_t kFirstSpacing = 70;

struct SavedPoint {
  std::vector<MemoryCopy> memory;  // the regions of PointMemory(), in that order
  ClockMark clock;
  DosMark dos;
  std::size_t keysEntered;
  std::size_t speedsMade;
  std::uint32_t modeSwitches;
  std::uint8_t crtAttribute;
};

// Why the program let the host go on.
enum class Leave : std::uint8_t { kPoint, kSeek, kEnd };

void (*runEntry)() = nullptr;
bool playing = false;  // the program runs on its own stack, from PlayRun
Leave leaving = Leave::kEnd;
ProgramEnd programEnd;
std::map<std::int64_t, SavedPoint> points;  // by refresh; refresh 0 is the start
std::size_t pointBytes = 0;                 // the points' own bookkeeping
std::int64_t spacing = kFirstSpacing;
std::int64_t reached = 0;  // the latest instant the run has been at
std::int64_t restored = -1;

std::int64_t PointTime(std::int64_t refresh) { return refresh == 0 ? 0 : RetraceStart(refresh); }

// What a point copies, in the same order every time: the program's data
// segment, the machine, the heap in use and where the program stands.
std::vector<MemoryRegion> PointMemory() {
  std::vector<MemoryRegion> regions = {
      {__start_pc_program_data,
       static_cast<std::size_t>(__stop_pc_program_data - __start_pc_program_data)},
      {reinterpret_cast<std::uint8_t*>(&machine), sizeof machine},
      HeapInUse(),
  };
  for (const MemoryRegion& region : ProgramPosition()) regions.push_back(region);
  return regions;
}

std::size_t BookkeepingOf(const SavedPoint& point) {
  std::size_t bytes = sizeof point + 4 * sizeof(void*);  // and its node in the map
  for (const MemoryCopy& copy : point.memory)
    bytes += copy.pages.capacity() * sizeof copy.pages.front();
  return bytes + point.dos.fileOffsets.capacity() * sizeof(off_t);
}

void Forget(std::map<std::int64_t, SavedPoint>::iterator at) {
  pointBytes -= BookkeepingOf(at->second);
  points.erase(at);
}

template <typename Condition>
void ForgetPointsWhere(Condition condition) {
  for (auto at = points.begin(); at != points.end();) {
    auto next = std::next(at);
    if (condition(at->first)) Forget(at);
    at = next;
  }
}

std::size_t BytesKept() { return PackedPageBytes() + pointBytes; }

// Over the budget, every other point goes (the start stays) and the
// spacing doubles, until the rest fits.
void KeepWithinBudget() {
  if (BytesKept() <= kBudget) return;
  while (BytesKept() > kBudget && points.size() > 1) {
    spacing *= 2;
    ForgetPointsWhere([](std::int64_t refresh) { return refresh % spacing != 0; });
  }
#ifdef __GLIBC__
  malloc_trim(0);  // the pages freed go back to the system
#endif
}

// The program is switched out at the start of refresh machine.refreshes
// (or at its start, refresh 0): a point of it is kept, sharing what has
// not changed since the point before.
void TakePoint() {
  const std::int64_t refresh = machine.refreshes;
  const auto after = points.lower_bound(refresh);
  const SavedPoint* earlier = after == points.begin() ? nullptr : &std::prev(after)->second;
  SavedPoint point{};
  const std::vector<MemoryRegion> regions = PointMemory();
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const bool shared = earlier != nullptr && i < earlier->memory.size();
    point.memory.push_back(CopyMemory(regions[i], shared ? &earlier->memory[i] : nullptr));
  }
  point.clock = clock;
  point.dos = MarkDos();
  point.keysEntered = session.keysEntered;
  point.speedsMade = session.speedsMade;
  point.modeSwitches = session.modeSwitches;
  point.crtAttribute = consoleRouting.crtAttribute;
  pointBytes += BookkeepingOf(point);
  points.emplace(refresh, std::move(point));
  KeepWithinBudget();
}

// Puts back the latest point at or before the retrace at `showFrom`: the
// program goes on from there at the next switch to it.
void PutBackPointFor(std::int64_t showFrom) {
  const std::int64_t refresh = showFrom == 0 ? 0 : FirstRefreshFrom(showFrom);
  const auto& [at, point] = *std::prev(points.upper_bound(refresh));
  BeforePositionPutBack();
  for (const MemoryCopy& copy : point.memory) PutBack(copy);
  AfterPositionPutBack();
  static_cast<ClockMark&>(clock) = point.clock;
  ReturnDosTo(point.dos);
  session.keysEntered = point.keysEntered;
  session.speedsMade = point.speedsMade;
  session.modeSwitches = point.modeSwitches;
  consoleRouting.crtAttribute = point.crtAttribute;
  restored = at;
  // The start has no refresh of its own to be shown at.
  if (at == 0 && showFrom == 0) ShowFromNow();
}

// The seek asked is taken: the run is unseen from now to its instant.
void AcceptSeek() {
  const std::int64_t to = *clock.seekTo;
  clock.seekTo.reset();
  ShowFrom(FirstRetraceFrom(to), clock.seekPaused);
  clock.paused = false;
  session.sought = true;
}

// The program's entry on its stack; its end, by itself or from outside
// (EndProgram), lets the host go on for good (a seek puts back a point).
void ProgramMain() {
  runEntry();
  EndProgram({ProgramEnd::How::kReturned, 0, {}});
}

}  // namespace

void EndProgram(const ProgramEnd& end) {
  if (playing) {
    programEnd = end;
    for (;;) {
      leaving = Leave::kEnd;
      SwitchToHost();
    }
  }
  switch (end.how) {
    case ProgramEnd::How::kHalted:
      throw ProgramExit{end.status};
    case ProgramEnd::How::kRunError:
      throw end.error;
    case ProgramEnd::How::kEnded:
      throw EndOfRun{end.status};
    case ProgramEnd::How::kReturned:
      break;
  }
  std::abort();  // an entry that returns runs on its own stack
}

void BeginRun(void (*entry)()) {
  runEntry = entry;
  ForgetPointsWhere([](std::int64_t) { return true; });
  spacing = kFirstSpacing;
  reached = 0;
  restored = -1;
  PrepareProgram(ProgramMain);
  TakePoint();
}

ProgramEnd PlayRun() {
  if (clock.seekTo) {
    AcceptSeek();
    PutBackPointFor(session.showFrom);
  }
  playing = true;
  for (;;) {
    SwitchToProgram();
    if (leaving == Leave::kPoint) {
      TakePoint();
    } else if (leaving == Leave::kSeek) {
      PutBackPointFor(session.showFrom);
    } else {
      break;
    }
  }
  playing = false;
  return programEnd;
}

bool SeekAsked() { return clock.seekTo.has_value(); }

void KeepPoint() {
  if (!playing) return;
  reached = std::max(reached, machine.time);
  // A run that refuses seeks (one recorded) needs no points.
  if (session.seekRefusal != nullptr) return;
  if (machine.refreshes % spacing != 0 || points.count(machine.refreshes) != 0) return;
  leaving = Leave::kPoint;
  SwitchToHost();
}

void MakeAskedSeek() {
  if (!playing || !clock.seekTo) return;
  AcceptSeek();
  // Ahead, with no saved point on the way there: on from here.
  const auto next = points.upper_bound(machine.refreshes);
  const bool pointOnTheWay = next != points.end() && PointTime(next->first) <= session.showFrom;
  if (session.showFrom > machine.time && !pointOnTheWay) return;
  leaving = Leave::kSeek;
  SwitchToHost();
}

void BeforeTypedEvent() {
  if (!session.sought) return;
  session.sought = false;
  const std::int64_t now = machine.time;
  const bool future = session.keysEntered < session.keyLog.size() ||
                      session.speedsMade < session.speedLog.size() || now < reached;
  if (!future) return;
  session.keyLog.resize(session.keysEntered);
  session.keysReached = session.keysEntered;
  session.keyChecksums.resize(std::min(session.keyChecksums.size(), session.keysEntered));
  session.speedLog.resize(session.speedsMade);
  session.speedsReached = session.speedsMade;
  ForgetPointsWhere([now](std::int64_t refresh) { return PointTime(refresh) > now; });
  reached = now;
  for (Observer* observer : session.observers) observer->RunBranched(now);
  for (Observer* observer : session.waitingObservers) observer->RunBranched(now);
  if (session.display != nullptr) session.display->RunBranched(now);
}

RewindFigures CurrentRewindFigures() { return {points.size(), BytesKept(), spacing, restored}; }

}  // namespace pc
