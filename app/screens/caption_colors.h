#pragma once
// The caption colours: each names a font "f_" + name drawn in that colour.
#include <array>
#include <string_view>

inline constexpr std::size_t kCaptionColorCount = 44;
extern const std::array<std::string_view, kCaptionColorCount> kCaptionColors;

// The index of the colour (ignoring case), or -1 when the name is no caption colour.
int FindCaptionColor(std::string_view name);
