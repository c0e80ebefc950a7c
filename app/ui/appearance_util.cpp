#include "app/ui/appearance_util.h"

#include "app/ui/layer.h"
#include "app/ui/ui_paint.h"
#include "engine/core/control.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

namespace {
// Filled where the blended colour is to show through the composed picture.
constexpr std::uint32_t kSeeThrough = 0xF800F8;

std::uint32_t Load(const char* name) {
    Ventrix* engine = GetEngine();
    // A frame picture the game's files lack leaves that part of the frame out.
    return engine != nullptr && name != nullptr && *name != '\0' ? engine->TryLoadSprite(name, 0)
                                                                 : 0;
}
} // namespace

GRuntimeClass AppearanceUtil::sRuntimeClass("AppearanceUtil", 3, sizeof(AppearanceUtil),
                                            GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                            0, nullptr);

AppearanceUtil::AppearanceUtil() {
    sRuntimeClass.AddInstance(this);
    SetFrameSprites("s_box_corner_tl", "s_box_corner_br", "s_box_corner_bl", "s_box_corner_tr",
                    "s_box_side", "s_box_top");
}

AppearanceUtil::~AppearanceUtil() {
    mComposed.Release();
    sRuntimeClass.RemoveInstance(this);
}

void AppearanceUtil::SetFrameSprites(const char* upperLeft, const char* lowerRight,
                                     const char* lowerLeft, const char* upperRight,
                                     const char* vertical, const char* horizontal) {
    mULCorner = Load(upperLeft);
    mLRCorner = Load(lowerRight);
    mLLCorner = Load(lowerLeft);
    mURCorner = Load(upperRight);
    mVerticalBorder = Load(vertical);
    mHorizontalBorder = Load(horizontal);
    if (Ventrix* engine = GetEngine())
        for (std::uint32_t corner : {mULCorner, mLRCorner, mLLCorner, mURCorner})
            if (corner != 0)
                engine->SetSpriteTransparent(corner, true);
}

void AppearanceUtil::SetColorBackground(std::uint32_t color, float opacity) {
    mColorBackground = color & 0xFFFFFF;
    mOpacity = opacity;
    mTileBackground = 0;
}

void AppearanceUtil::SetTileBackground(const char* name) {
    mTileBackground = Load(name);
    mColorBackground = 0;
}

void AppearanceUtil::Rebuild() {
    mComposed.Release();
    Build();
}

void AppearanceUtil::Build() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mControl == nullptr)
        return;
    const GRect& rect = mControl->GetRect();
    const GSize size = rect.GetSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // Only the part of the frame on the screen is ever drawn: a control larger than the screen
    // or partly off it gets a picture of that part alone, not one of its whole size (a layout
    // may ask for a panel thousands of pixels wide).
    GRect shown;
    if (!shown.Intersect(rect, GetScreenRect()))
        return;
    mBuiltRect = rect;
    mBuiltScreen = GetScreenRect();
    mWindow = GPoint(shown.left - rect.left, shown.top - rect.top);
    const GSize window = shown.GetSize();
    mClipped = window != size;
    mComposed.SetSize("AppearanceUtil", window.cx, window.cy, kKindScreen);
    const std::uint32_t out = mComposed.GetHandle();
    if (out == 0)
        return;
    if (GSprite* sprite = engine->GetSprite(out))
        sprite->SetLockTracked(false);
    // Pieces are placed in the whole frame's coordinates, less the corner of the part shown.
    auto blit = [&](std::uint32_t s, int x, int y) {
        engine->BlitSprite(out, s, GPoint(x - mWindow.x, y - mWindow.y), nullptr, nullptr);
    };
    // The first place of a repeat of `step` whose piece reaches into the part shown along one
    // side, and the end of that part.
    auto first = [](int from, int step) { return from / step * step; };
    const int endX = mWindow.x + window.cx;
    const int endY = mWindow.y + window.cy;
    // A picture with no area would repeat forever without covering anything: skipped.
    auto sizeOf = [&](std::uint32_t s) {
        const GSize z = s != 0 ? engine->GetSpriteSize(s) : GSize();
        return z.cx > 0 && z.cy > 0 ? z : GSize();
    };
    const GSize tile = sizeOf(mTileBackground);
    if (tile.cx > 0) {
        for (int y = first(mWindow.y, tile.cy); y < endY; y += tile.cy)
            for (int x = first(mWindow.x, tile.cx); x < endX; x += tile.cx)
                blit(mTileBackground, x, y);
    } else if (mOpacity != 1.0f) {
        engine->FillSprite(out, kSeeThrough, nullptr, 1.0f);
        engine->SetSpriteTransparent(out, true);
    } else {
        engine->FillSprite(out, mColorBackground, nullptr, 1.0f);
        engine->SetSpriteTransparent(out, false);
    }
    const GSize horizontal = sizeOf(mHorizontalBorder);
    if (horizontal.cx > 0)
        for (int x = first(mWindow.x, horizontal.cx); x < endX; x += horizontal.cx) {
            blit(mHorizontalBorder, x, 0);
            blit(mHorizontalBorder, x, size.cy - horizontal.cy);
        }
    const GSize vertical = sizeOf(mVerticalBorder);
    if (vertical.cx > 0)
        for (int y = first(mWindow.y, vertical.cy); y < endY; y += vertical.cy) {
            blit(mVerticalBorder, 0, y);
            blit(mVerticalBorder, size.cx - vertical.cx, y);
        }
    auto corner = [&](std::uint32_t s, bool right, bool bottom) {
        const GSize z = sizeOf(s);
        if (z.cx > 0)
            blit(s, right ? size.cx - z.cx : 0, bottom ? size.cy - z.cy : 0);
    };
    corner(mULCorner, false, false);
    corner(mLRCorner, true, true);
    corner(mLLCorner, false, true);
    corner(mURCorner, true, false);
}

void AppearanceUtil::Draw(std::uint32_t target, const GRegion* clip) {
    // A picture of part of the frame shows that part only while the control and the screen
    // stay where they were when it was made.
    if (mComposed.GetHandle() != 0 && mClipped && mControl != nullptr &&
        (mControl->GetRect() != mBuiltRect || GetScreenRect() != mBuiltScreen))
        mComposed.Release();
    if (mComposed.GetHandle() == 0)
        Build();
    if (mControl == nullptr || !mControl->IsVisible())
        return;
    const GRect& r = mControl->GetRect();
    if (mOpacity != 1.0f)
        for (const GRect& part : ClipRects(clip, r))
            FillColor(target, mColorBackground, part, mOpacity);
    if (mComposed.GetHandle() != 0)
        UIHooks().DrawSprite(target, mComposed.GetHandle(),
                             GPoint(r.left + mWindow.x, r.top + mWindow.y), nullptr, clip, nullptr);
}
