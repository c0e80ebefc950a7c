// Saved screen strips.
#include "engine/display/screen_strip.h"

#include "engine/core/region.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/surface_copy.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

bool ScreenStrip::Save(std::uint32_t source, const GRect& rect) {
    mRect = rect;
    if (!rect.IsValid()) {
        mSprite.Release();
        return false;
    }
    const GSize size = rect.GetSize();
    mSprite.SetSize("ScreenStrip", size.cx, size.cy, kKindScreen);
    // A restored game shows its strips again, so their pixels go into the save.
    if (Ventrix* engine = GetEngine())
        if (GSprite* sprite = engine->GetSprite(mSprite.GetHandle()))
            sprite->SetSavePixels(true);
    return CopySpriteRect(mSprite.GetHandle(), GPoint(), source, rect);
}

bool ScreenStrip::Draw(std::uint32_t target, const GRegion* clip) {
    Ventrix* engine = GetEngine();
    if (!engine || !mSprite.GetHandle() || !mRect.IsValid())
        return false;
    if (!clip)
        return engine->BlitSprite(target, mSprite.GetHandle(), GPoint(mRect.left, mRect.top),
                                  nullptr, nullptr);
    bool drawn = false;
    for (const GRect& area : *clip) {
        GRect part;
        if (!part.Intersect(area, mRect))
            continue;
        GRect from = part;
        from.Offset(-mRect.left, -mRect.top);
        drawn = engine->BlitSprite(target, mSprite.GetHandle(), GPoint(part.left, part.top), &from,
                                   nullptr) ||
                drawn;
    }
    return drawn;
}

bool ScreenStrip::Persist(GPersistState& state, const char* name) {
    GPersistScope group(state, name, GPersistScope::kGroup);
    bool ok = mSprite.Persist(state, "mSprite");
    ok = PersistRect(state, "mRect", mRect, GRect()) && ok;
    return ok;
}
