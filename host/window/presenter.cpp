// A picture put on the window's renderer.
#include "host/window/presenter.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

// The enlarged picture stays within this many pixels a side even where
// the renderer allows more.
constexpr int kMaxEnlargedSide = 8192;

}  // namespace

// The info starts zeroed, so a failed query leaves the GPU path chosen and the side limit at
// kMaxEnlargedSide. A reported limit of 0 counts as no limit.
Presenter::Presenter(const SdlApi& sdl, SDL_Renderer* renderer) : sdl_(sdl), renderer_(renderer) {
  SDL_RendererInfo info{};
  sdl_.SDL_GetRendererInfo(renderer_, &info);
  software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  maxSide_ = kMaxEnlargedSide;
  if (info.max_texture_width > 0) maxSide_ = std::min(maxSide_, info.max_texture_width);
  if (info.max_texture_height > 0) maxSide_ = std::min(maxSide_, info.max_texture_height);
}

// Destroying textures needs a live renderer, so the renderer must outlast this object.
Presenter::~Presenter() { DropTextures(); }

// The recorded sizes stay as they were: Texture() tests for null first, so the next Present
// creates what it needs whatever they say.
void Presenter::DropTextures() {
  for (SDL_Texture** texture : {&picture_, &enlarged_, &area_}) {
    if (*texture != nullptr) sdl_.SDL_DestroyTexture(*texture);
    *texture = nullptr;
  }
}

void Presenter::Present(const std::uint32_t* pixels, Size size) {
  Size output;
  sdl_.SDL_GetRendererOutputSize(renderer_, &output.width, &output.height);
  const Rect rect = AspectRect(output);
  if (rect.width <= 0 || rect.height <= 0) return;  // minimised
  const Size area{rect.width, rect.height};
  SDL_Texture* shown =
      software_ ? ScaleOnProcessor(pixels, size, area) : Enlarge(pixels, size, area);
  // Nothing has been drawn to the window yet, so a failed frame is simply left out.
  if (shown == nullptr) return;
  // Black bands beside or above and below the picture; the picture covers
  // the rest, so the window needs no clearing.
  const int right = rect.x + rect.width;
  const int bottom = rect.y + rect.height;
  // For a picture area of 1440 x 1080 at x = 240 in an output of 1920 x 1080, the side bands are
  // 240 wide, the right one starting at 1680, and the other two have no height.
  const std::array<SDL_Rect, 4> bands = {{{0, 0, rect.x, output.height},
                                          {right, 0, output.width - right, output.height},
                                          {0, 0, output.width, rect.y},
                                          {0, bottom, output.width, output.height - bottom}}};
  sdl_.SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_.SDL_RenderFillRects(renderer_, bands.data(), static_cast<int>(bands.size()));
  const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
  sdl_.SDL_RenderCopy(renderer_, shown, nullptr, &target);
  sdl_.SDL_RenderPresent(renderer_);
}

// `texture` at `size` (made anew when its size changes).
SDL_Texture* Presenter::Texture(SDL_Texture*& texture, Size& made, Size size, int access) {
  // The access mode is not compared, so each texture member must be asked for with the same one
  // every time. After a failed creation the pointer is null, and the next call tries again.
  if (texture != nullptr && made == size) return texture;
  if (texture != nullptr) sdl_.SDL_DestroyTexture(texture);
  texture =
      sdl_.SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, access, size.width, size.height);
  made = size;
  return texture;
}

SDL_Texture* Presenter::Enlarge(const std::uint32_t* pixels, Size size, Size area) {
  SDL_Texture* picture = Texture(picture_, pictureSize_, size, SDL_TEXTUREACCESS_STREAMING);
  if (picture == nullptr) return nullptr;
  // Set on every frame because the fallback below leaves this same texture on linear scaling.
  sdl_.SDL_SetTextureScaleMode(picture, SDL_ScaleModeNearest);
  sdl_.SDL_UpdateTexture(picture, nullptr, pixels,
                         size.width * static_cast<int>(sizeof(std::uint32_t)));
  const int factor = UpscaleFactor(size, area, maxSide_);
  const Size enlargedSize{size.width * factor, size.height * factor};
  SDL_Texture* enlarged = Texture(enlarged_, enlargedSize_, enlargedSize, SDL_TEXTUREACCESS_TARGET);
  // Without render targets the GPU scales the picture itself.
  if (enlarged == nullptr || sdl_.SDL_SetRenderTarget(renderer_, enlarged) != 0) {
    sdl_.SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
    return picture;
  }
  // With no rectangles given, the picture fills the whole target, so each pixel becomes a block of
  // factor x factor: 320 x 200 at factor 4 gives 1280 x 800.
  sdl_.SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
  // Present draws the bands and the final copy next, and they must land in the window, not in this
  // texture.
  sdl_.SDL_SetRenderTarget(renderer_, nullptr);
  sdl_.SDL_SetTextureScaleMode(enlarged, SDL_ScaleModeLinear);
  return enlarged;
}

SDL_Texture* Presenter::ScaleOnProcessor(const std::uint32_t* pixels, Size size, Size area) {
  SDL_Texture* texture = Texture(area_, areaSize_, area, SDL_TEXTUREACCESS_STREAMING);
  if (texture == nullptr) return nullptr;
  const int factor = UpscaleFactor(size, area, maxSide_);
  // The scaler is prepared again only when the picture size, area or factor changes; other frames
  // go straight to Draw.
  if (scaler_.picture() != size || scaler_.target() != area || scaler_.factor() != factor) {
    scaler_.Prepare(size, area, factor);
  }
  void* out = nullptr;
  int pitch = 0;
  // Locked memory is for writing only and need not hold the last frame. Its rows lie `pitch` bytes
  // apart, which can be more than the width times 4.
  if (sdl_.SDL_LockTexture(texture, nullptr, &out, &pitch) != 0) return nullptr;
  scaler_.Draw(pixels, static_cast<std::uint8_t*>(out), pitch);
  sdl_.SDL_UnlockTexture(texture);
  return texture;
}

}  // namespace host
