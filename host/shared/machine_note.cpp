/*
 * Joins the seek note, when asked for, with the speed and pause read from the shared pc::clock; a
 * pause is told whatever the flags.
 */
#include "host/shared/machine_note.h"

#include "platform/clock.h"

namespace host {

std::string MachineNote(bool seek, bool speed) {
  std::string note = seek ? pc::SeekNote() : "";
  const auto add = [&note](const std::string& part) { note += (note.empty() ? "" : ", ") + part; };
  if (speed) add(std::to_string(pc::clock.speedPercent) + "% speed");
  if (pc::clock.paused) add("paused: a key goes on");
  return note;
}

}  // namespace host
