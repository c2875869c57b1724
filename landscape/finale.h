// The finale: the tag under the sinking relief, the map in colour, the
// palette slide and the closing page. It ends the program.
#pragma once

#include <array>
#include <string_view>

namespace landscape {

// The closing page, one line end after each line.
extern const std::array<std::string_view, 16> ClosingPage;

[[noreturn]] void RunFinale();

}  // namespace landscape
