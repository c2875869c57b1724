// Video recordings where FFmpeg's libraries were missing at build time.
#include "host/capture/encoder.h"

namespace host {

std::unique_ptr<Encoder> MakeVideoEncoder(const std::string& path, RecordFormat, VideoSize,
                                          std::string& error) {
  error = "cannot record to '" + path +
          "': this build has no video recordings (install Debian's libavcodec-dev "
          "libavformat-dev libswscale-dev libavutil-dev and build again)";
  return nullptr;
}

std::optional<std::string> VideoComment(const std::string& path, std::string& why) {
  why = "this build reads no videos ('" + path + "')";
  return std::nullopt;
}

}  // namespace host
