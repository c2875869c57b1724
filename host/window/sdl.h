// SDL2, loaded when a window is first wanted. The program is built against
// SDL's headers only and finds the library at run time, so that it still
// runs headless or in a terminal on a host without SDL.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

// The SDL functions the window uses, with SDL's own names and types.
// clang-format off
#define HOST_SDL_FUNCTIONS(X) \
  X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_SetHint) X(SDL_GetHint) \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayUsableBounds) X(SDL_CreateWindow) \
  X(SDL_DestroyWindow) X(SDL_SetWindowMinimumSize) X(SDL_SetWindowFullscreen) \
  X(SDL_GetWindowFlags) X(SDL_CreateRenderer) X(SDL_DestroyRenderer) \
  X(SDL_GetRendererInfo) X(SDL_GetRendererOutputSize) X(SDL_GL_GetProcAddress) \
  X(SDL_CreateTexture) X(SDL_DestroyTexture) X(SDL_SetTextureScaleMode) \
  X(SDL_LockTexture) X(SDL_UnlockTexture) X(SDL_UpdateTexture) X(SDL_SetRenderTarget) \
  X(SDL_SetRenderDrawColor) X(SDL_RenderClear) X(SDL_RenderFillRects) X(SDL_RenderCopy) \
  X(SDL_RenderPresent) X(SDL_PollEvent) X(SDL_StartTextInput) X(SDL_SetWindowTitle) \
  X(SDL_ShowCursor)
// clang-format on

struct SdlApi {
#define HOST_SDL_POINTER(name) decltype(&::name) name = nullptr;
  HOST_SDL_FUNCTIONS(HOST_SDL_POINTER)
#undef HOST_SDL_POINTER
};

// The library's functions, loaded once; nullptr with `why` set when the
// library or one of its functions is missing.
const SdlApi* LoadSdl(std::string& why);

// A renderer for `window` whose cost stays low: a real GPU's when there is
// one, else SDL's own software renderer, never a GL driver that emulates
// the GPU on the processor (which costs several times more). A renderer
// named in SDL_RENDER_DRIVER is taken as it is. nullptr on failure.
SDL_Renderer* CreateRenderer(const SdlApi& sdl, SDL_Window* window);

}  // namespace host
