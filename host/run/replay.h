// A replayed run's watch: where the run as it plays here first differs
// from the run its address or recording names.
#pragma once

#include <string>

#include "platform/display.h"
#include "platform/run.h"

namespace host {

// Tells once, to the display at once and on standard error when the
// display has given the terminal back (Say), where the run first differs
// from `run`: another map, as soon as the program has read it; another
// machine at the last key, there; the run ending before its last key,
// unless a time-out ended it. A run made by another version says so with
// what its last key tells: the same up to there, or where it differs. A
// seek keeps the run's keys, and the watch goes on; a key typed after it,
// which replaces the run's future, leaves the run the person's: nothing
// is told after it.
class ReplayWatch final : public pc::Observer {
 public:
  explicit ReplayWatch(pc::Run run);

  void Refresh(const pc::Machine& machine) override { Look(machine, false); }
  void Exit(const pc::Machine& machine) override { Look(machine, true); }
  void RunBranched(std::int64_t) override { done_ = true; }

  // Says on standard error what was told, naming `program`.
  void Say(const char* program) const;

 private:
  void Look(const pc::Machine& machine, bool ended);
  void Tell(const std::string& text);

  pc::Run run_;
  bool mapChecked_ = false;
  bool done_ = false;
  std::string told_;
};

}  // namespace host
