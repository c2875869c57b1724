// Mode 13h as real pixels for terminals that draw pictures: the sixel
// protocol and the kitty graphics protocol. The person asks for one with
// LOADERS_TERMINAL_GRAPHICS=sixel or =kitty; otherwise the terminal display
// draws character cells, which every terminal understands.
#pragma once

#include <string>

#include "platform/machine.h"

namespace host {

enum class PixelProtocol { kNone, kSixel, kKitty };

// "sixel" or "kitty"; anything else (or nothing) is kNone.
PixelProtocol PixelProtocolNamed(const char* name);

// The picture as a sixel image of `width` x `height` pixels (nearest pixel
// scaling), colour registers from the DAC, drawn at the cursor.
void AppendSixelPicture(const pc::Machine& machine, int width, int height, std::string& out);

// The picture as kitty image 1 (24-bit, compressed), shown over `columns` x
// `rows` cells at the cursor in place of the last one; the terminal
// answers nothing.
void AppendKittyPicture(const pc::Machine& machine, int columns, int rows, std::string& out);

// Removes the kitty image from the screen.
void AppendKittyDelete(std::string& out);

}  // namespace host
