// The PNG decoder of builds without libpng (the browser's).
#include "tools/mkland/png_picture.h"

namespace mkland {

bool DecodePng(Input&, PictureSink&, std::string& error) {
  error = "PNG pictures are not supported by this build of mkland (PGM pictures are)";
  return false;
}

}  // namespace mkland
