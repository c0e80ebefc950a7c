// Saved screen strips.
#include "engine/display/screen_strip.h"

#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

void ScreenStrip::SetRect(const char* name, const GRect& rect) {
    mRect = rect;
    mSprite.SetSize(name, rect.right - rect.left, rect.bottom - rect.top, kKindScreen);
    // The strip is a still picture of the screen: a save keeps its pixels.
    if (Ventrix* engine = GetEngine())
        if (GSprite* sprite = engine->GetSprite(mSprite.GetHandle()))
            sprite->SetSavePixels(true);
}

void ScreenStrip::Clear() {
    mRect = kUnsetRect;
    mSprite.Release();
}

void ScreenStrip::Draw(std::uint32_t target, const GRegion* region) {
    if (!IsEmpty())
        UIHooks().DrawSprite(target, mSprite.GetHandle(), GPoint(mRect.left, mRect.top), nullptr,
                             region, nullptr);
}
