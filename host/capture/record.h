// Recording what the display shows (--record), in any format of the table
// of formats (formats.h). Each recording carries the address of its run
// (run/address.h),
// and the end of the run says on standard error how to record it again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/capture/encoder.h"
#include "host/capture/output.h"
#include "host/options.h"

namespace host {

class Recording : public Output {
 public:
  using Output::Output;

  // The run ended before the program did (a time-out, a signal, the window
  // closed): its replay must end at the same time.
  virtual void CutShort() = 0;

  // The display kept the program's last screen for `nanoseconds` of wall
  // time before the run's end (a window waits for a key; the others do
  // not keep it): said before the end.
  virtual void LastScreenShownFor(std::int64_t nanoseconds) = 0;

  // Says on standard error the command that records the run again, once
  // the recording has ended and the display has given the terminal back.
  virtual void SayAgain() const = 0;
};

// A recording of the run of `program` with `options` (its seed already
// chosen); nullptr and `error` set when it cannot be made (the file exists
// or cannot be created, the format cannot be had).
std::unique_ptr<Recording> MakeRecorder(const HostOptions& options, const std::string& program,
                                        std::string& error);

// The same with a format of the caller's (tests).
std::unique_ptr<Recording> MakeRecorder(const HostOptions& options, const std::string& program,
                                        std::unique_ptr<Encoder> encoder);

}  // namespace host
