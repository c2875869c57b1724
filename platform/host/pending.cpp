// TEMPORARY during development: weak stand-ins until the real host pieces land.
#include <array>
#include <cstdint>

#include "platform/host/display.h"
#include "platform/host/fonts.h"
#include "platform/host/record.h"

namespace host {
__attribute__((weak)) std::unique_ptr<Display> MakeWindowDisplay(std::string& why) { why = "not built"; return nullptr; }
__attribute__((weak)) std::unique_ptr<Observer> MakeRecorder(const std::string&, std::string& error) { error = "recording not built"; return nullptr; }
}  // namespace host
namespace host {
__attribute__((weak)) extern const std::array<std::uint8_t, 256 * 8> kFont8x8{};
__attribute__((weak)) extern const std::array<std::uint8_t, 256 * 16> kFont8x16{};
__attribute__((weak)) extern const std::array<char32_t, 256> kCp437ToUnicode{};
}  // namespace host
