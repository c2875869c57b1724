// The reference load of the window's processor use: a bare SDL loop that
// uploads a 320x200 picture and presents it at the VGA's 70 Hz, in a
// window of the size the window display starts with, through the renderer
// it would choose, sleeping to an absolute deadline between frames.
// Usage: window_bare_loop SECONDS
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/shared/scale.h"
#include "host/window/sdl.h"
#include "platform/clock.h"

namespace {

int Fail(const char* what, const std::string& why) {
  std::fprintf(stderr, "window_bare_loop: %s: %s\n", what, why.c_str());
  return 1;
}

void SleepUntil(const timespec& start, std::int64_t nanoseconds) {
  timespec deadline = start;
  deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
  deadline.tv_nsec += static_cast<long>(nanoseconds % 1000000000);
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::string why;
  const host::SdlApi* sdl = host::LoadSdl(why);
  if (sdl == nullptr) return Fail("no SDL", why);
  if (sdl->SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("no video", sdl->SDL_GetError());
  SDL_Rect bounds{};
  host::Size desktop;
  if (sdl->SDL_GetDisplayUsableBounds(0, &bounds) == 0) desktop = {bounds.w, bounds.h};
  const host::Size size = host::StartingWindowSize(desktop);
  SDL_Window* window =
      sdl->SDL_CreateWindow("window_bare_loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            size.width, size.height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window != nullptr ? host::CreateRenderer(*sdl, window) : nullptr;
  SDL_Texture* texture = renderer != nullptr
                             ? sdl->SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, 320, 200)
                             : nullptr;
  if (texture == nullptr) return Fail("no window", sdl->SDL_GetError());

  std::vector<std::uint32_t> picture(320 * 200);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const auto frames =
      static_cast<std::int64_t>(seconds * 1e9 * pc::kRefreshDenominator / pc::kRefreshNumerator);
  for (std::int64_t frame = 1; frame <= frames; ++frame) {
    // A picture that changes every frame, as a program's does.
    for (std::size_t i = 0; i < picture.size(); ++i) {
      picture[i] = static_cast<std::uint32_t>((i + static_cast<std::size_t>(frame)) * 0x010101u);
    }
    SDL_Event event;
    while (sdl->SDL_PollEvent(&event) == 1) {
    }
    int width = 0;
    int height = 0;
    sdl->SDL_GetRendererOutputSize(renderer, &width, &height);
    const host::Rect rect = host::AspectRect({width, height});
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    sdl->SDL_UpdateTexture(texture, nullptr, picture.data(), 320 * 4);
    sdl->SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    sdl->SDL_RenderClear(renderer);
    sdl->SDL_RenderCopy(renderer, texture, nullptr, &target);
    sdl->SDL_RenderPresent(renderer);
    SleepUntil(start, pc::PeriodStart(frame));
  }
  sdl->SDL_Quit();
  return 0;
}
