#pragma once
// Pictures for the 2D interface and the backgrounds, loaded through the
// engine's path manager (the big file of textures or the texture folder) in
// the pixel format that suits the chosen colour depth.

#include <string_view>

class CKTexture;
class CKBitmapData;

// The engine texture of that name, shared by every user of the name; loaded
// from "<name>.tga", else "<name>.jpg", when no texture of the name holds a
// file yet. Null when neither file exists (a console line when verbose).
CKTexture *TextureLoader(std::string_view name, bool verbose);

// Loads "<name>.tga", else "<name>.jpg", into the caller's sprite (or
// texture). Without either it leaves a 1 x 1 picture, reports and gives false.
bool ImageLoader(CKBitmapData *sprite, std::string_view name);

// Longest picture name accepted with its extension (the engine's file-name
// buffers hold 255 characters and a terminator).
inline constexpr std::size_t kPictureNameMax = 251;
