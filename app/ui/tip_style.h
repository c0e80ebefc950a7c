#pragma once
// The look of tool tips, read from a ".tip" style file: font, delays, background, colours and
// the margins around the text.
#include "engine/core/rect.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TipStyle {
    // Delays and margins beyond these are cut to them.
    static constexpr int kMaxDelay = 3600000;
    static constexpr int kMaxMargin = 64;

    std::string mFontName;
    int mQuickShowDelay = 400;
    int mShowDelay = 1000;
    int mHideDelay = 5000;
    std::string mBackgroundBitmap;
    std::uint32_t mBackgroundColor = 0xFFFFFF; // 0x00BBGGRR
    std::uint32_t mBorderColor = 0;            // 0x00BBGGRR
    GRect mTextBorder{3, 3, 3, 3};
    // Each line that did not read, as "file:line: what".
    std::vector<std::string> mProblems;
};

// The style "<name>.tip" through the current file manager; the defaults of a missing file
// when it cannot be read.
TipStyle ReadTipStyle(const std::string& name);
// The style in the text of the file named fileName (for messages).
TipStyle ParseTipStyle(const std::string& fileName, std::string_view text);
