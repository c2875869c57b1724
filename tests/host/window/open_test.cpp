// Where no window can be opened, MakeWindowDisplay says why at once, so
// that the start-up can fall back to the terminal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/window/window.h"

namespace host {
namespace {

// Sets the display variables for one test and puts them back after it.
// No session bus: SDL would have D-Bus start one.
class Environment {
 public:
  Environment(const char* display, const char* wayland) {
    Keep("DISPLAY", display);
    Keep("WAYLAND_DISPLAY", wayland);
    Keep("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  ~Environment() {
    for (const auto& [name, value] : kept_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Keep(const char* name, const char* value) {
    const char* old = getenv(name);
    kept_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

TEST(MakeWindowDisplay, NoDisplayServer) {
  const Environment environment(nullptr, nullptr);
  std::string why;
  EXPECT_EQ(MakeWindowDisplay(host::HostOptions{}, why), nullptr);
  EXPECT_NE(why.find("DISPLAY"), std::string::npos) << why;
}

TEST(MakeWindowDisplay, UnreachableServerFailsQuickly) {
  const Environment environment(":987", nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  EXPECT_EQ(MakeWindowDisplay(host::HostOptions{}, why), nullptr);
  EXPECT_FALSE(why.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace host
