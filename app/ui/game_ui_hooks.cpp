#include "app/ui/game_ui_hooks.h"

#include "app/ui/cursor_mgr.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/ui_game_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/blit_batch.h"
#include "engine/display/blit_fx.h"
#include "engine/display/screen_sprite.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <algorithm>

bool BlitOnto(std::uint32_t dest, std::uint32_t source, GPoint point, const GRect* sourceRect,
              const GBlitFx* fx) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return false;
    GSurface* to = FindSpriteGSurface(*engine, dest);
    GSurface* from = FindSpriteGSurface(*engine, source);
    return to != nullptr && from != nullptr && to->Blit(*from, point.x, point.y, sourceRect, fx);
}

namespace {
// The part of the source that lands on `part` of `dest`, when `dest` shows the source from
// `sourceOrigin`.
GRect SourcePart(const GRect& dest, GPoint sourceOrigin, const GRect& part) {
    return GRect(sourceOrigin.x + part.left - dest.left, sourceOrigin.y + part.top - dest.top,
                 sourceOrigin.x + part.right - dest.left, sourceOrigin.y + part.bottom - dest.top);
}

// Most parts of a dirty region miss a given control: one that ends before the sprite begins or
// begins after it ends is passed over before its overlap is worked out.
bool Overlaps(const GRect& part, const GRect& dest) {
    return part.right > dest.left && part.left < dest.right && part.bottom > dest.top &&
           part.top < dest.bottom;
}

// How many parts of the clip a sprite copies one by one before it holds both surfaces for the
// rest.
constexpr int kPartsOneByOne = 2;

// Copies the sprite's parts of the clip from `part` to `end` with both surfaces and their
// pixels held once, as their blits one by one would. False, with nothing drawn, when the
// surfaces cannot be held so (the blits report why). Kept out of line: most draws never come
// here and need not make room for the batch.
[[gnu::noinline]] bool BlitPartsHeld(GSurface& to, GSurface& in, const GRect& dest,
                                     GPoint sourceOrigin, const GRect* part, const GRect* end) {
    GBlitBatch batch(to, in, GBatchKind::kBlits);
    if (!batch.IsReady())
        return false;
    for (; part != end; ++part) {
        GRect cut;
        if (Overlaps(*part, dest) && cut.Intersect(dest, *part))
            batch.Blit(cut.left, cut.top, SourcePart(dest, sourceOrigin, cut));
    }
    return true;
}
} // namespace

bool FillOnto(std::uint32_t sprite, std::uint32_t color, const GRect* rect, float opacity) {
    Ventrix* engine = GetEngine();
    GSurface* to = engine != nullptr ? FindSpriteGSurface(*engine, sprite) : nullptr;
    const GBlend blend{opacity != 1.0f ? kFillOld : kFillNone, opacity};
    return to != nullptr && to->Fill(color, rect, &blend);
}

GameUIHooks::GameUIHooks() : mDirty(2) {
    InstallUIHooks(this);
}

GameUIHooks::~GameUIHooks() {
    if (&UIHooks() == this)
        InstallUIHooks(nullptr);
}

ParentControl* GameUIHooks::GetCurrentLayer() {
    InterfaceMgr* mgr = GetInterfaceMgr();
    return mgr != nullptr ? mgr->GetCurrentLayer() : nullptr;
}

void GameUIHooks::SendUIMessage(const RefHolder<UIMessage>& message) {
    if (InterfaceMgr* mgr = GetInterfaceMgr())
        mgr->DispatchMessage(message);
}

bool GameUIHooks::HasApp() {
    return UIGame().HasApp();
}

void GameUIHooks::InvalidateRect(const GRect& rect) {
    GRect clipped;
    if (!clipped.Intersect(rect, GetScreenRect()))
        return;
    for (GRegion& region : mDirty)
        region.AddRect(clipped);
}

void GameUIHooks::InvalidateHover(Control* control) {
    if (InterfaceMgr* mgr = GetInterfaceMgr())
        mgr->InvalidateHover(control);
}

void GameUIHooks::ReleaseCapturesOf(Control* control) {
    if (InterfaceMgr* mgr = GetInterfaceMgr()) {
        mgr->ReleaseMouseCaptureOf(control);
        mgr->ReleaseKeyCaptureOf(control);
    }
}

void GameUIHooks::ForgetControl(Control* control) {
    if (InterfaceMgr* mgr = GetInterfaceMgr())
        mgr->ForgetControl(control);
}

std::string GameUIHooks::GetString(const char* section, const char* key) {
    return UIGame().GetString(section, key);
}

CursorSpec* GameUIHooks::FindCursorSpec(const char* name) {
    CursorMgr* cursors = UIGame().GetCursorMgr();
    return cursors != nullptr ? cursors->GetCursorSpec(name, false) : nullptr;
}

GSize GameUIHooks::GetSpriteSize(std::uint32_t sprite) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && sprite != 0 ? engine->GetSpriteSize(sprite) : GSize();
}

bool GameUIHooks::HitTestSprite(std::uint32_t sprite, GPoint point) {
    Ventrix* engine = GetEngine();
    return engine != nullptr && sprite != 0 && engine->HitTestSprite(sprite, point);
}

void GameUIHooks::LoadSprite(std::uint32_t sprite) {
    if (Ventrix* engine = GetEngine()) {
        engine->LockSprite(sprite);
        engine->UnlockSprite(sprite);
    }
}

void GameUIHooks::UnloadSprite(std::uint32_t sprite) {
    if (Ventrix* engine = GetEngine())
        engine->UnloadSprite(sprite);
}

void GameUIHooks::DrawSprite(std::uint32_t target, std::uint32_t sprite, GPoint point,
                             const GRect* source, const GRegion* clip, const GBlitFx* fx) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || sprite == 0 || target == 0)
        return;
    // The sprite is looked up once for its size and every part of the clip, and the target
    // when the first part shows: each look-up takes the sprite table's lock, and a whole
    // screen of controls draws hundreds of sprites.
    GSprite* drawn = engine->GetSprite(sprite);
    if (drawn == nullptr)
        return;
    const GRect whole(GPoint(), drawn->GetSize());
    GRect from = whole;
    if (source != nullptr && !from.Intersect(*source, whole))
        return;
    const GRect dest(point, from.GetSize());
    const GPoint origin(from.left, from.top);
    GSurface* to = nullptr;
    GSurface* in = nullptr;
    bool found = false;
    const bool plain = fx == nullptr || fx->mFunction == kBlitNone;
    bool heldRefused = false;
    int met = 0;
    const GRect* part = clip != nullptr ? clip->begin() : &dest;
    const GRect* const end = clip != nullptr ? clip->end() : &dest + 1;
    for (; part != end; ++part) {
        GRect cut;
        if (!Overlaps(*part, dest) || !cut.Intersect(dest, *part))
            continue;
        if (!found) {
            found = true;
            to = FindSpriteGSurface(*engine, target);
            // As the sprite table gives it: the screen's own sprites as they stand.
            in = (drawn->m_Flags & GSprite::kWrapsScreen) ? drawn->GetLoadedSurface()
                                                          : drawn->GetSurface();
        }
        if (to == nullptr || in == nullptr)
            return;
        // A sprite under many parts of the clip (a background under a scattered dirty region)
        // copies them from the third on with both surfaces and their pixels held once. Most
        // sprites meet one or two parts, and for those holding them costs more than it spares.
        if (plain && !heldRefused && ++met > kPartsOneByOne) {
            if (BlitPartsHeld(*to, *in, dest, origin, part, end))
                return;
            heldRefused = true;
        }
        const GRect sourcePart = SourcePart(dest, origin, cut);
        to->Blit(*in, cut.left, cut.top, &sourcePart, fx);
    }
}

GRegion GameUIHooks::TakeDirtyRegion() {
    if (Ventrix* engine = GetEngine()) {
        const std::size_t buffers =
            static_cast<std::size_t>(std::max(1, engine->GetScreenBufferCount()));
        if (buffers != mDirty.size()) {
            // A buffer count that changed starts every buffer over with the whole screen.
            mDirty.assign(buffers, GRegion());
            for (GRegion& region : mDirty)
                region.AddRect(GetScreenRect());
            mBuffer = 0;
        }
    }
    GRegion taken = mDirty[mBuffer];
    mDirty[mBuffer].Clear();
    mBuffer = (mBuffer + 1) % mDirty.size();
    return taken;
}
