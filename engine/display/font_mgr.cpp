// The font manager and font members of persistent objects.
#include "engine/display/font_mgr.h"

#include "engine/core/string_utils.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <string>

namespace {
FontMgr* gFontMgr = nullptr;
} // namespace

FontMgr::FontMgr() : mPrevious(gFontMgr) {
    // The displaced manager stays in mPrevious, so the destructor can put it back.
    gFontMgr = this;
}

FontMgr::~FontMgr() {
    // A manager that is not the current one leaves the global alone.
    if (gFontMgr == this)
        gFontMgr = mPrevious;
}

Font* FontMgr::GetFont(const char* name) {
    if (!name || !*name)
        name = kDefaultFont;
    for (const auto& font : mFonts)
        if (EqualNoCase(font->GetName(), name))
            return font.get();
    // Fonts are held by pointer, so those handed out earlier stay valid when the vector grows.
    mFonts.push_back(std::make_unique<Font>(name));
    return mFonts.back().get();
}

FontMgr* GetFontMgr() {
    return gFontMgr;
}

bool PersistFont(GPersistState& state, const char* name, Font*& font) {
    std::string text = font && state.IsSaving() ? font->GetName() : std::string();
    const bool ok = PersistStringOrEmpty(state, name, text);
    if (!state.IsSaving()) {
        FontMgr* fonts = GetFontMgr();
        // The empty name must be caught here, as GetFont would turn it into the default font.
        font = !text.empty() && fonts ? fonts->GetFont(text.c_str()) : nullptr;
    }
    return ok;
}
