#pragma once
// The 128 x 128 picture of the screen that a save keeps.

#include "plugin/framework/SaveGameFile.h"

#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::uint32_t kThumbnailBlack = 0xFF000000u;

// The thumbnail (0xFFRRGGBB) of a 32-bit dump (0xAARRGGBB rows): each side of
// 128 pixels or more is box-filtered, across then down, each box averaged
// with integer division; a smaller dump is sampled. A dump that does not
// hold width x height pixels gives black. scratch holds the across pass.
void MakeThumbnail(std::span<const std::uint32_t> pixels, int width, int height,
                   std::span<std::uint32_t> thumbnail, std::vector<std::uint32_t> &scratch);
// The thumbnail of a 16-bit 5-6-5 dump, sampled.
void MakeThumbnail565(std::span<const std::uint16_t> pixels, int width, int height,
                      std::span<std::uint32_t> thumbnail);
