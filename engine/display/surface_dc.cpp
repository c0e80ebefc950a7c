// Drawing contexts on surfaces.
#include "engine/display/surface_dc.h"

#include "engine/core/ventrix.h"
#include "engine/display/busy_wait.h"
#include "engine/display/display_state.h"
#include "engine/display/dx_errors.h"
#include "engine/display/screen_sprite.h"
#include "platform/display/surface.h"

using namespace plat;

GSurface* GSurfaceDC::GetPrimarySurface() {
    Ventrix* engine = GetEngine();
    const std::uint32_t primary = GetDisplayState().mPrimarySprite;
    return engine && primary ? FindSpriteGSurface(*engine, primary) : nullptr;
}

GSurfaceDC::GSurfaceDC(GSurface& target) : mPrimary(GetPrimarySurface()), mTarget(target) {
    Surface* surface = target.GetPlatformSurface();
    if (target.IsMemoryPixel() || !surface) {
        // A single pixel kept in memory, or no surface at all: nothing to draw on.
        mResult = DDERR_INVALIDOBJECT;
        return;
    }
    GBusyWait wait;
    while (!TryTake()) {
        mTargetLock = {};
        mPrimaryLock = {};
        if (!wait.Next()) {
            mResult = CheckDirectXResult(DDERR_SURFACEBUSY, nullptr, 0, false);
            return;
        }
    }
    if (surface->IsLost() == DDERR_SURFACELOST) {
        // Not reported: the frame step restores lost surfaces.
        mResult = DDERR_SURFACELOST;
        mTargetLock = {};
        mPrimaryLock = {};
        return;
    }
    mResult = DD_OK;
    mDC = surface;
}

GSurfaceDC::~GSurfaceDC() = default;

bool GSurfaceDC::TryTake() {
    if (mPrimary)
        mPrimaryLock = std::unique_lock<std::recursive_mutex>(mPrimary->GetMutex());
    if (mPrimary != &mTarget)
        mTargetLock = std::unique_lock<std::recursive_mutex>(mTarget.GetMutex());
    // Pixels handed out by a lock may be written by their holder at any time.
    const Surface* surface = mTarget.GetPlatformSurface();
    return mTarget.GetLockCount() == 0 && surface && surface->LockCount() == 0;
}

GSize GSurfaceDC::GetTextExtent(std::string_view text) const {
    const TextSize size = Surface::MeasureText(text);
    return GSize(size.width, size.height);
}

bool GSurfaceDC::TextOut(int x, int y, std::string_view text) {
    if (!mDC)
        return false;
    const HRESULT result =
        mDC->DrawText(x, y, text, mTextColor, mBackColor, !mTransparent, nullptr);
    CheckDirectXResult(result, nullptr, 0, false);
    return Succeeded(result);
}
