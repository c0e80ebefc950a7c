/*
 * Cuts a rectangle down to the parts a clip region lets through and fills rectangles through the
 * engine, doing nothing when there is no engine.
 */
#include "app/ui/ui_paint.h"

#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"

std::vector<GRect> ClipRects(const GRegion* clip, const GRect& r) {
    std::vector<GRect> out;
    if (!r.IsValid())
        return out;
    if (clip == nullptr) {
        out.push_back(r);
        return out;
    }
    // Pieces keep the region's order; a region that misses r gives an empty list, whereas a null
    // clip gives r whole.
    for (const GRect& c : *clip) {
        GRect part;
        if (part.Intersect(c, r))
            out.push_back(part);
    }
    return out;
}

void FillColor(std::uint32_t target, std::uint32_t rgb, const GRect& r, float opacity) {
    if (Ventrix* engine = GetEngine(); engine != nullptr && r.IsValid())
        engine->FillSprite(target, rgb, &r, opacity);
}

Font* FontOrDefault(Font* font) {
    if (font != nullptr)
        return font;
    FontMgr* fonts = GetFontMgr();
    return fonts != nullptr ? fonts->GetFont(nullptr) : nullptr;
}
