// A picture put on the window's renderer at the 4:3 shape, crisp at any
// window size, the rest of the window black. With a GPU the picture is
// enlarged by a whole factor with nearest pixels into a texture that the
// GPU then scales smoothly into the window; with SDL's software renderer
// the processor's Scaler makes that same picture straight into a texture
// of the window's size, which is copied as it is.
#pragma once

#include <cstdint>

#include "host/shared/scale.h"
#include "host/shared/scaler.h"
#include "host/window/sdl.h"

namespace host {

class Presenter {
 public:
  Presenter(const SdlApi& sdl, SDL_Renderer* renderer);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Shows `pixels` (0xRRGGBB, `size`, row-major) in the window.
  void Present(const std::uint32_t* pixels, Size size);

  // The renderer has lost its textures (a device reset): make them anew.
  void DropTextures();

 private:
  SDL_Texture* Texture(SDL_Texture*& texture, Size& made, Size size, int access);
  SDL_Texture* Enlarge(const std::uint32_t* pixels, Size size, Size area);
  SDL_Texture* ScaleOnProcessor(const std::uint32_t* pixels, Size size, Size area);

  const SdlApi& sdl_;
  SDL_Renderer* renderer_;
  bool software_ = false;
  int maxSide_ = 0;
  SDL_Texture* picture_ = nullptr;   // the picture as it is (GPU)
  SDL_Texture* enlarged_ = nullptr;  // enlarged by a whole factor (GPU)
  SDL_Texture* area_ = nullptr;      // scaled to the window's picture area (software)
  Size pictureSize_;
  Size enlargedSize_;
  Size areaSize_;
  Scaler scaler_;
};

}  // namespace host
