// Loading FFmpeg's libraries with the dynamic loader, by the names of the
// versions the build's headers describe.
#include "host/capture/video/ffmpeg.h"

#include <array>

#include "host/shared/library.h"

namespace host {
namespace {

#define HOST_STRING(x) #x
#define HOST_VERSIONED(library, major) "lib" library ".so." HOST_STRING(major)
const std::array<const char*, 4> kLibraries = {
    HOST_VERSIONED("avutil", LIBAVUTIL_VERSION_MAJOR),
    HOST_VERSIONED("swscale", LIBSWSCALE_VERSION_MAJOR),
    HOST_VERSIONED("avcodec", LIBAVCODEC_VERSION_MAJOR),
    HOST_VERSIONED("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
#undef HOST_VERSIONED
#undef HOST_STRING

// A function of whichever of the libraries has it.
template <typename Function>
bool Resolve(const std::array<void*, 4>& libraries, const char* name, Function& function) {
  for (void* library : libraries) {
    if (ResolveFunction(library, name, function)) return true;
  }
  return false;
}

}  // namespace

const FfmpegApi* LoadFfmpeg(std::string& why) {
  static FfmpegApi api;
  static std::string failure;
  static const bool loaded = [] {
    // The libraries stay loaded for the rest of the process.
    std::array<void*, 4> libraries{};
    for (std::size_t i = 0; i < kLibraries.size(); ++i) {
      libraries[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
      if (libraries[i] == nullptr) {
        const char* error = dlerror();
        failure = error != nullptr ? error : std::string("cannot load ") + kLibraries[i];
        return false;
      }
    }
#define HOST_FFMPEG_RESOLVE(name) \
  if (failure.empty() && !Resolve(libraries, #name, api.name)) failure = "FFmpeg lacks " #name;
    HOST_FFMPEG_FUNCTIONS(HOST_FFMPEG_RESOLVE)
#undef HOST_FFMPEG_RESOLVE
    return failure.empty();
  }();
  if (!loaded) {
    why = failure;
    return nullptr;
  }
  return &api;
}

const FfmpegApi& Ffmpeg() {
  std::string unused;
  return *LoadFfmpeg(unused);
}

std::string FfmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Ffmpeg().av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace host
