#pragma once
// The fonts of a run: each is created on its first request and kept until the manager goes.
// Persistent objects store a font by its name.
#include "engine/display/font.h"

#include <memory>
#include <vector>

class GPersistState;

class FontMgr {
public:
    static constexpr const char* kDefaultFont = "f_arial_t12";

    // The newest manager is the one persisted fonts are found in.
    FontMgr();
    ~FontMgr();
    FontMgr(const FontMgr&) = delete;
    FontMgr& operator=(const FontMgr&) = delete;

    // The font of that name (ignoring case), created when there is none; null or "" means
    // the default font.
    Font* GetFont(const char* name);
    int GetCount() const { return static_cast<int>(mFonts.size()); }

private:
    std::vector<std::unique_ptr<Font>> mFonts;
    FontMgr* mPrevious = nullptr;
};

// The manager persisted fonts are found in, or null.
FontMgr* GetFontMgr();

// Saves the font's name ("" for none); loading finds the font by name in the manager.
bool PersistFont(GPersistState& state, const char* name, Font*& font);
