// The replayed run's watch.
#include "host/run/replay.h"

#include <cstdio>

#include "host/escaped.h"
#include "host/run/values.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/session.h"

namespace host {
namespace {

// Compares a replay with the run it came from and reports at most one finding. Look, called on
// each refresh and at exit, checks the map first, then the checksum at the last key, then whether
// the run ended early; Tell stores the message and sets done_, which silences later calls. Say
// prints the stored text afterwards.
std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

ReplayWatch::ReplayWatch(pc::Run run) : run_(std::move(run)) {
  // An empty version_ stands for "no other version" from here on, which is what Look tests.
  if (run_.version == PROJECT_VERSION) run_.version.clear();
  // Look takes keys.back() and index size() - 1 whenever check is set, so a check must never
  // remain without keys.
  if (run_.keys.empty()) run_.check.reset();
}

void ReplayWatch::Look(const pc::Machine& machine, bool ended) {
  if (done_) return;
  // Waits until the data is read or the program ends, so the comparison is made once.
  if (!mapChecked_ && run_.map && pc::dos.dataChecksum && (pc::dos.dataRead || ended)) {
    mapChecked_ = true;
    if (*pc::dos.dataChecksum != *run_.map) {
      return Tell("this run flew another map (CRC-32 " + Hex8(*run_.map) +
                  "); it differs here from 0 s on");
    }
  }
  const bool otherVersion = !run_.version.empty();
  const std::string run =
      otherVersion ? "this run was made by version " + Escaped(run_.version) + "; it" : "this run";
  const std::vector<std::uint32_t>& checks = pc::session.keyChecksums;
  if (run_.check && checks.size() >= run_.keys.size()) {
    const std::string last = SecondsText(run_.keys.back());
    // With 3 keys, index 2 holds the checksum at the last one; later entries are ignored.
    if (checks[run_.keys.size() - 1] != *run_.check) {
      Tell(run + " differs here from " + last + " s on");
    } else if (otherVersion) {
      Tell(run + " plays the same here up to its last key at " + last + " s");
    }
    // Ends the watch even when nothing was told, as for a match under the same version.
    done_ = true;
    return;
  }
  // A negative timeout means none is set.
  const bool timedOut = pc::session.timeout >= 0 && machine.time >= pc::session.timeout;
  if (run_.check && ended && !timedOut) {
    // It ended before its last key, and not by a time-out.
    Tell(run + " differs here from " + SecondsText(machine.time) + " s on");
  } else if (otherVersion && (ended || (!run_.check && (!run_.map || mapChecked_)))) {
    // Nothing here tells whether it plays the same.
    Tell(run + " may play differently here");
  }
}

void ReplayWatch::Tell(const std::string& text) {
  done_ = true;
  told_ = text;
  if (pc::session.display != nullptr) pc::session.display->Notice(text);
}

void ReplayWatch::Say(const char* program) const {
  if (!told_.empty()) std::fprintf(stderr, "%s: %s\n", program, told_.c_str());
}

}  // namespace host
