// The PNG decoder of builds without libpng (the browser's).
#include "tools/mkland/png_picture.h"

namespace mkland {

std::optional<GreyPicture> DecodePng(const std::vector<std::uint8_t>&, std::string& error) {
  error = "PNG pictures are not supported by this build of mkland (PGM pictures are)";
  return std::nullopt;
}

}  // namespace mkland
