// Video recordings where FFmpeg's libraries were missing at build time.
#include "host/capture/encoder.h"

namespace host {

std::unique_ptr<Encoder> MakeVideoEncoder(const RecordingFormat&, const std::string& path,
                                          VideoSize, std::string& error) {
  error = "cannot record to '" + path +
          "': this build has no video recordings (install Debian's libavcodec-dev "
          "libavformat-dev libswscale-dev libavutil-dev and build again)";
  return nullptr;
}

std::optional<std::string> VideoComment(int, std::string& why) {
  why = "this build reads no videos";
  return std::nullopt;
}

}  // namespace host
