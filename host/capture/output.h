// What a run writes besides the display: snapshots and a recording. The
// first write that fails is said in one line on standard error; that output
// then stops (the show goes on) and leaves no partial file, and the run
// ends with status 74.
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "platform/display.h"

namespace host {

// The status of a run whose output could not be written (EX_IOERR of
// <sysexits.h>).
constexpr int kWriteFailedStatus = 74;

class Output : public pc::Observer {
 public:
  bool Failed() const { return failed_; }

 protected:
  explicit Output(std::string program) : program_(std::move(program)) {}
  const std::string& program() const { return program_; }

  // Says, the first time only, that `file` could not be written and why,
  // and what became of the output. Any thread may call it.
  void Fail(const std::string& file, const std::string& why, const char* consequence);

 private:
  std::string program_;
  std::atomic<bool> failed_{false};
};

}  // namespace host
