// The displays and the one place that chooses among them (displays.cpp).
// Each display lives in its own folder, its maker declared in the
// folder's header; where its libraries were missing at build time, its
// stand-in says why.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"
#include "platform/display.h"

namespace host {

// A display in the table that --display, --help and the choice of display
// read, in the order the default tries them (a new display is a row).
struct DisplayKind {
  std::string_view name;     // what --display names it by; "" when only the default takes it
  std::string_view lacking;  // said when it cannot be had: "no window"
  // Whether it can be had here (`why` says why not).
  bool (*possible)(std::string& why);
  // Whether the default takes it (it can be had, and suits).
  bool (*byDefault)();
  // The display for a run of `program` (nullptr and `why` when it cannot
  // be made after all).
  std::unique_ptr<pc::Display> (*make)(const HostOptions& options, const char* program,
                                       std::string& why);
};
const std::vector<DisplayKind>& Displays();

// The display --display=`name` asks for; nullptr for none of that name.
const DisplayKind* DisplayNamed(std::string_view name);

// The names --display takes, "window|terminal|none" with `separator` "|",
// or "window, terminal or none" with ", " and a `last` of " or ".
std::string DisplayNames(std::string_view separator, std::string_view last = "");

// Whether the display asked for by name can be had (`why` says why not,
// "no window: ..."); the default always can, since it gives way to the next.
bool ChosenDisplayPossible(const HostOptions& options, std::string& why);

// The display the options ask for. In the browser, the page's canvas. A
// window opens when the program first selects mode 13h (a text-only run
// in a terminal needs none), or at once when started with no terminal at
// all (from a desktop); until then the terminal, when standard output is
// one, or nothing shows the machine. Where no window can be had, the
// terminal, then nothing.
// Lines about a display that gives way name `program`.
std::unique_ptr<pc::Display> ChooseDisplay(const HostOptions& options, const char* program);

}  // namespace host
