// Loading SDL2 with the dynamic loader.
#include "host/window/sdl.h"

#include <cstring>
#include <filesystem>
#include <string_view>

#include "host/shared/library.h"

namespace host {
namespace {

// True when `renderer` draws through OpenGL on a driver that rasterises on
// the processor (Mesa's llvmpipe, softpipe and swrast).
bool IsProcessorGl(const SdlApi& sdl, SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (sdl.SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
  // The renderer's context is current once it has been created.
  const unsigned char* (*getString)(unsigned int) = nullptr;
  void* address = sdl.SDL_GL_GetProcAddress("glGetString");
  if (address == nullptr) return false;
  std::memcpy(&getString, &address, sizeof(getString));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (name == nullptr) return false;
  const std::string_view text(reinterpret_cast<const char*>(name));
  for (const std::string_view emulated :
       {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (text.find(emulated) != std::string_view::npos) return true;
  }
  return false;
}

// True when the machine shows a graphics device that a GL driver could
// use (a DRM node, or NVIDIA's own); without one every GL driver draws on
// the processor, and there is nothing to probe.
bool HasGpuDevice() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", error);
}

}  // namespace

SDL_Renderer* CreateRenderer(const SdlApi& sdl, SDL_Window* window) {
  const char* chosen = sdl.SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen != nullptr && *chosen != '\0') return sdl.SDL_CreateRenderer(window, -1, 0);
  SDL_Renderer* renderer =
      HasGpuDevice() ? sdl.SDL_CreateRenderer(window, -1,
                                              SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
                     : nullptr;
  if (renderer != nullptr && !IsProcessorGl(sdl, renderer)) return renderer;
  if (renderer != nullptr) sdl.SDL_DestroyRenderer(renderer);
  // The software renderer draws into the window's framebuffer; without
  // these hints SDL would show that framebuffer through a GL texture,
  // that is through the very driver just refused.
  sdl.SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return sdl.SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
}

const SdlApi* LoadSdl(std::string& why) {
  static SdlApi api;
  static bool loaded = false;
  static std::string failure;
  if (!loaded && failure.empty()) {
    // The library stays loaded for the rest of the process: the X libraries
    // it pulls in register exit handlers of their own.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* error = dlerror();
      failure = error != nullptr ? error : "cannot load libSDL2-2.0.so.0";
    } else {
#define HOST_SDL_RESOLVE(name) \
  if (failure.empty() && !ResolveFunction(library, #name, api.name)) failure = "SDL lacks " #name;
      HOST_SDL_FUNCTIONS(HOST_SDL_RESOLVE)
#undef HOST_SDL_RESOLVE
      loaded = failure.empty();
    }
  }
  if (!loaded) {
    why = failure;
    return nullptr;
  }
  return &api;
}

}  // namespace host
