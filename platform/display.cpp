// What a display does unless it says otherwise.
#include "platform/display.h"

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace pc {

void Display::Idle(const Machine&) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(PeriodStart(1)));
}

void Display::RunBranched(std::int64_t at) { Notice("a new run from " + TenthsText(at) + " s"); }

}  // namespace pc
