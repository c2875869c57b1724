#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/pc.h"
#include "platform/rewind.h"
#include "platform/session.h"

namespace pc {

Clock clock;

namespace {

// Costs in emulated nanoseconds at 100 % speed. The machine they model is a
// 386DX at 33 MHz with a 16-bit ISA VGA card, running code compiled by a
// 1990s Pascal compiler: a BIOS call costs tens of microseconds, an ISA
// video access about a microsecond, and a loop iteration around a
// frame-buffer write as much again.
constexpr std::int64_t kBaseCost[static_cast<int>(Service::kCount)] = {
    1200,     // kKeyTest: call, CLI, two word loads from 0040h, STI, compare, loop: ~40 clocks
    2000,     // kKeyRead: INT 16h
    25000,    // kPixelRead: INT 10h function 0Dh, address arithmetic in ROM
    1500,     // kFrameWrite: ISA byte write plus the caller's loop and index work
    250,      // kFrameCopy: REP MOVSW to ISA memory, per byte
    1000,     // kTextWrite: ISA byte write
    1000,     // kPortOut: OUT to the DAC
    1000,     // kPortIn: IN from the status register
    2000,     // kRandom: 32-bit multiply in 16-bit code
    40000,    // kConsoleChar: DOS write through the BIOS teletype
    5000000,  // kModeSet: INT 10h function 00h, clearing video memory
    200000,   // kDosCall: INT 21h file or memory service
    500,      // kFileByte: disk read, per byte
};

// The refresh period that `time` (>= 0) lies in: the largest n with
// PeriodStart(n) <= time.
std::int64_t PeriodOf(std::int64_t time) {
  return ((time + 1) * kRefreshDenominator - 1) / kRefreshNumerator;
}

}  // namespace

std::int64_t FirstRefreshFrom(std::int64_t time) {
  // The smallest n >= 1 whose period starts at or after time + kRetraceLength.
  return time <= 0 ? 1 : PeriodOf(time + kRetraceLength - 1) + 1;
}

std::int64_t FirstRetraceFrom(std::int64_t time) {
  return time <= 0 ? 0 : RetraceStart(FirstRefreshFrom(time));
}

bool InRetrace(std::int64_t time) {
  return PeriodStart(PeriodOf(time) + 1) - time <= kRetraceLength;
}

std::int64_t NextRetraceChange(std::int64_t time) {
  const std::int64_t end = PeriodStart(PeriodOf(time) + 1);
  const std::int64_t start = end - kRetraceLength;
  return time < start ? start : end;
}

void SetSpeed(int speedPercent) {
  clock.speedPercent = speedPercent;
  for (int i = 0; i < static_cast<int>(Service::kCount); ++i) {
    const std::int64_t cost = kBaseCost[i] * 100 / speedPercent;
    clock.cost[i] = cost > 0 ? cost : 1;
  }
}

void ChangeSpeed(int speedPercent) {
  BeforeTypedEvent();
  SetSpeed(speedPercent);
  auto& log = session.speedLog;
  log.insert(log.begin() + static_cast<std::ptrdiff_t>(session.speedsMade++),
             {machine.time, speedPercent});
  session.speedsReached = std::max(session.speedsReached, session.speedsMade);
}

int SpeedStep(int speedPercent, int direction) {
  constexpr int kSteps[] = {25, 50, 100, 200, 400, 800};
  int next = speedPercent;
  for (const int step : kSteps) {
    if (direction < 0 && step < speedPercent) next = step;
    if (direction > 0 && step > speedPercent) return step;
  }
  return next;
}

void ChargeMany(Service service, std::int64_t count) {
  clock.calls += static_cast<std::uint64_t>(count);
  AdvanceTo(machine.time + clock.cost[static_cast<int>(service)] * count);
}

void AdvanceTo(std::int64_t time) {
  while (clock.nextEvent <= time) {
    if (machine.time < clock.nextEvent) machine.time = clock.nextEvent;
    PassEvents();
  }
  machine.time = time;
}

namespace {

// The run ends from outside with exit status `status`.
[[noreturn]] void EndRun(int status) { EndProgram({ProgramEnd::How::kEnded, status, {}}); }

std::int64_t WallNow() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void HoldToWallClock() {
  session.wallStart = PacedStart(session.wallStart, WallNow(), machine.time);
  const std::chrono::nanoseconds due(session.wallStart + machine.time);
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(due));
}

// What the person typed and asked since the last refresh; keys typed after
// a seek key in the same refresh go with the run left behind.
void TakeInput(Display& display) {
  std::vector<std::uint16_t> keys;
  display.TakeKeys(keys);
  for (std::uint16_t key : keys) {
    if (clock.seekTo) break;
    KeyTyped(key);
  }
  ChecksumKeysEntered();
  int status = 0;
  if (display.EndRequested(status)) EndRun(status);
}

// Until the run reaches showFrom it is made unseen: no display, no
// observers, no pacing, no input.
bool RunIsUnseen() {
  if (machine.time < session.showFrom) return true;
  if (machine.time == session.showFrom) ShowFromNow();
  return false;
}

// Refresh n begins: a saved point of the run may be kept first, then the
// display and the observers see it, the person's keys are taken, and a
// seek asked meanwhile is made.
void ShowRefresh() {
  ++machine.refreshes;
  KeepPoint();
  if (RunIsUnseen()) {
    if (clock.endRequest != 0) EndRun(clock.endRequest);
    return;
  }
  Display* display = session.display;
  if (display != nullptr) {
    if (display->Paced()) HoldToWallClock();
    display->Show(machine);
  }
  for (Observer* observer : session.observers) observer->Refresh(machine);
  if (clock.endRequest != 0) EndRun(clock.endRequest);
  if (display != nullptr) {
    TakeInput(*display);
    // Paused, the machine and its time stand still until a key or a seek comes.
    while (clock.paused && !clock.seekTo) {
      display->Idle(machine);
      if (clock.endRequest != 0) EndRun(clock.endRequest);
      TakeInput(*display);
    }
  }
  MakeAskedSeek();
}

// The run ends at its time-out, and without one where the clock ends: a
// run left waiting for a key ends as a timed-out one does, rather than
// overflowing the refresh schedule.
std::int64_t RunEnd() {
  return session.timeout >= 0 ? std::min(session.timeout, kLongestRun) : kLongestRun;
}

std::int64_t NextEventTime() {
  std::int64_t next = std::min(RetraceStart(machine.refreshes + 1), RunEnd());
  if (session.keysEntered < session.keyLog.size())
    next = std::min(next, session.keyLog[session.keysEntered]);
  if (session.speedsMade < session.speedLog.size())
    next = std::min(next, session.speedLog[session.speedsMade].time);
  return next;
}

}  // namespace

void PassEvents() {
  const std::int64_t now = machine.time;
  while (clock.nextEvent <= now) {
    const std::int64_t at = clock.nextEvent;
    machine.time = at;
    if (at >= RunEnd()) EndRun(124);
    // A keystroke typed during a refresh period enters the buffer just after
    // the refresh; one scripted for the same instant enters with it, so
    // that a run's keys replay exactly from their logged times.
    if (at >= RetraceStart(machine.refreshes + 1)) ShowRefresh();
    while (session.keysEntered < session.keyLog.size() &&
           session.keyLog[session.keysEntered] <= at) {
      EnterRunKey(kSpaceBar);
    }
    ChecksumKeysEntered();
    // A logged speed change came from a key taken at a refresh: made again
    // at the same instant, after it.
    while (session.speedsMade < session.speedLog.size() &&
           session.speedLog[session.speedsMade].time <= at) {
      SetSpeed(session.speedLog[session.speedsMade++].speedPercent);
      session.speedsReached = std::max(session.speedsReached, session.speedsMade);
    }
    clock.nextEvent = NextEventTime();
  }
  machine.time = now;
}

void ShowFrom(std::int64_t showFrom, bool paused) {
  session.showFrom = showFrom;
  session.pausedWhenShown = paused;
  session.waitingObservers.insert(session.waitingObservers.end(), session.observers.begin(),
                                  session.observers.end());
  session.observers.clear();
}

void ShowFromNow() {
  session.observers.insert(session.observers.end(), session.waitingObservers.begin(),
                           session.waitingObservers.end());
  session.waitingObservers.clear();
  session.wallStart = WallNow() - machine.time;
  clock.paused = session.pausedWhenShown;
  session.pausedWhenShown = false;
}

void RequestEnd(int status) {
  if (clock.endRequest == 0) clock.endRequest = status;
}

std::string TenthsText(std::int64_t time) {
  const std::int64_t tenths = time / 100'000'000;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string SeekNote() {
  if (clock.seekRefused != nullptr) return clock.seekRefused;
  return "at " + TenthsText(session.showFrom) + " s";
}

void StartClock() {
  machine.time = 0;
  machine.refreshes = 0;
  session.wallStart = WallNow();
  if (session.showFrom == 0) {
    ShowFromNow();
  } else {
    ShowFrom(session.showFrom, false);
  }
  clock.nextEvent = NextEventTime();
  // Keys scripted at time 0 are already waiting at start.
  if (clock.nextEvent <= 0) PassEvents();
}

}  // namespace pc
