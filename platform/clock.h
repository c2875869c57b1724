// Emulated time. Nothing in the programs measures time: they pace
// themselves by busy polls, retrace waits and delays. Every service of the
// virtual PC therefore advances this clock by its cost, and the refresh
// schedule of the display is a pure function of the clock.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"

namespace pc {

enum class Service : std::uint8_t {
  kKeyTest,      // keystroke waiting test (BIOS buffer head against tail)
  kKeyRead,      // keystroke read
  kPixelRead,    // video BIOS read-pixel call
  kFrameWrite,   // one frame-buffer byte, with the loop around it
  kFrameCopy,    // per byte of a block copy into the frame buffer
  kTextWrite,    // one text-screen byte
  kPortOut,      // an OUT to a VGA port
  kPortIn,       // an IN from a VGA port
  kRandom,       // one draw of the run-time's random generator
  kConsoleChar,  // one character through DOS or the run-time's console
  kModeSet,      // video BIOS set-mode call
  kDosCall,      // a DOS file or memory service
  kFileByte,     // per byte read from a file
  kCount
};

// A display refresh lasts 800 x 449 pixel clocks of 25.175 MHz:
// 14368000000 / 1007 ns = 14.2681 ms (70.086 Hz).
constexpr std::int64_t kRefreshNumerator = 14368000000;
constexpr std::int64_t kRefreshDenominator = 1007;
// The retrace bit is set for the last 63.6 us of every refresh period.
constexpr std::int64_t kRetraceLength = 63600;

// Start of refresh period n (n >= 0), in emulated ns.
constexpr std::int64_t PeriodStart(std::int64_t n) {
  return n * kRefreshNumerator / kRefreshDenominator;
}
// The n-th retrace (n >= 1) begins here; the display shows refresh n then.
constexpr std::int64_t RetraceStart(std::int64_t n) { return PeriodStart(n) - kRetraceLength; }

// The longest run the clock holds in 64 bits: about 106 days, in refreshes
// and in emulated ns. A run ends there at the latest, as a timed-out one
// does (EndOfRun, status 124).
constexpr std::int64_t kLongestRunRefreshes = INT64_MAX / kRefreshNumerator - 1;
constexpr std::int64_t kLongestRun = PeriodStart(kLongestRunRefreshes);

// The first refresh (n >= 1) whose retrace starts at or after emulated
// time `time`: where a snapshot at `time` is taken.
std::int64_t FirstRefreshFrom(std::int64_t time);

// The first retrace at or after emulated time `time` (0 for a time at or
// before 0): the refresh a run shown from `time` on shows first.
std::int64_t FirstRetraceFrom(std::int64_t time);

// How far the seek keys move the run.
constexpr std::int64_t kSeekStep = 5'000'000'000;

// Holding emulated time to a host clock: given the host time (ns) at which
// emulated time 0 lay, the host time now and the emulated time, where time
// 0 lies from now on. More than two refreshes behind (a stalled host, a
// hidden page), the run starts again from now rather than catching up with
// a burst of frames.
constexpr std::int64_t PacedStart(std::int64_t start, std::int64_t now, std::int64_t emulated) {
  return now - (start + emulated) > 2 * PeriodStart(1) ? now - emulated : start;
}

// The retrace bit as a pure function of the time.
bool InRetrace(std::int64_t time);
// The first instant after `time` at which the retrace bit changes.
std::int64_t NextRetraceChange(std::int64_t time);

// The machine's part of the clock, which a saved point of the run keeps:
// the cost of each service at the machine's speed, the next event (a
// retrace starts, a scripted key arrives, the run times out).
struct ClockMark {
  std::int64_t cost[static_cast<int>(Service::kCount)] = {};
  std::int64_t nextEvent = 0;
  std::uint64_t calls = 0;  // services charged so far (tells polls in a row)
  int speedPercent = 100;   // of the default machine
  // The status port's last poll: the call it was and the bit it read.
  std::uint64_t lastPollCall = 0;
  bool lastPollBit = false;
};

// The clock's state: the machine's part, and what the person asked of the
// machine and the process: a seek keeps the count of seeks, so that a
// display tells each one.
struct Clock : ClockMark {
  volatile std::sig_atomic_t endRequest = 0;  // RequestEnd's status, 0: none
  bool paused = false;                        // stopped by the Pause key
  std::uint32_t seeks = 0;                    // seek keys taken, in this process
  const char* seekRefused = nullptr;          // why the latest one did nothing, or nullptr
  // A seek asked and not made yet: the instant, and whether the machine
  // was paused (it stays paused there).
  std::optional<std::int64_t> seekTo;
  bool seekPaused = false;
};
extern Clock clock;

// Sets the cost table for a machine running at `speedPercent` of the default.
void SetSpeed(int speedPercent);

// The next speed in the steps of the speed keys (25% to 800%, each twice
// the one before) below (`direction` -1) or above (+1) `speedPercent`;
// `speedPercent` itself beyond the last step.
int SpeedStep(int speedPercent, int direction);

// Starts the clock at 0 with the events of the session (platform/session.h).
void StartClock();

// Handles every event due at or before machine.time (retraces, keys, the
// time-out) and sets clock.nextEvent.
void PassEvents();

// Advances the clock by a service's cost.
inline void Charge(Service service) {
  ++clock.calls;
  machine.time += clock.cost[static_cast<int>(service)];
  if (machine.time >= clock.nextEvent) PassEvents();
}

// Advances by a count of the same service at once (block copies).
void ChargeMany(Service service, std::int64_t count);

// Advances to emulated time `time`, passing every event on the way.
void AdvanceTo(std::int64_t time);

// The run's next keystroke enters the BIOS buffer now (a scripted one, or
// one that entered at this instant before a seek back).
void EnterRunKey(std::uint16_t key);

// A keystroke the person typed enters the BIOS buffer now, and the run's
// keys (after a seek, the first replaces the run's future: see
// BeforeTypedEvent, platform/rewind.h).
void EnterKey(std::uint16_t key);

// The keys that entered since the last call, all at this instant, get the
// machine's checksum as it is now (where the session checks keys): one
// checksum however many keys entered together.
void ChecksumKeysEntered();

// A key the person typed, as the BIOS takes it: Pause stops the machine
// until the next key (which is swallowed), the speed keys change its speed,
// the seek keys ask for a seek (SeekTo), any other keystroke enters the
// buffer.
void KeyTyped(std::uint16_t key);

// Asks to see the run at emulated time `to` (held within the run's
// bounds), as a seek key does, unless this run refuses seeks: the seek is
// made at the end of this refresh (platform/rewind.h), or, once the
// program has ended, by the start-up. For displays that seek to any
// instant (the page's timeline).
void SeekTo(std::int64_t to);

// The run is made unseen from now until the retrace at `showFrom`: the
// observers wait, and a machine paused now is paused there (`paused`).
void ShowFrom(std::int64_t showFrom, bool paused);

// The run is shown from now on: the observers see it again, the wall
// clock holds it from here, and a seek made while paused stops the machine
// (at showFrom, or at the end of a run that ended before it).
void ShowFromNow();

// "12.4": an emulated instant in tenths of a second, as the displays tell
// where a seek went or where the run branched.
std::string TenthsText(std::int64_t time);

// What the latest seek key did, for a display to tell: "at 12.5 s", or why
// it did nothing.
std::string SeekNote();

// The machine takes another speed now, as a speed key does: the run's
// speed changes take it (after a seek, the first replaces the run's
// future, as a key does).
void ChangeSpeed(int speedPercent);

// Asks the run to end at the next refresh with exit status `status` (not
// 0). Safe to call from a signal handler.
void RequestEnd(int status);

}  // namespace pc
