#pragma once
// A scoped drawing context on a surface, in the manner of a GDI device context: text colour,
// background mode and colour, text measuring and text output in the display's built-in font.
// It holds the primary surface's lock (then the target's) for its whole life, so drawing
// through it never interleaves with the cursor thread's work on the primary. A surface whose
// pixels are handed out by a lock is waited for like a blit waits; when the wait runs out, or
// the surface is lost or has no platform surface, the context is not valid and draws nothing.
#include "engine/core/rect.h"
#include "engine/display/surface.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace plat {
class Surface;
}

class GSurfaceDC {
public:
    explicit GSurfaceDC(GSurface& target);
    ~GSurfaceDC();
    GSurfaceDC(const GSurfaceDC&) = delete;
    GSurfaceDC& operator=(const GSurfaceDC&) = delete;

    bool IsValid() const { return mDC != nullptr; }
    // The result of getting the context (DD_OK when valid).
    std::int32_t GetResult() const { return mResult; }

    // Colours are 0x00BBGGRR.
    void SetTextColor(std::uint32_t color) { mTextColor = color; }
    void SetBkColor(std::uint32_t color) { mBackColor = color; }
    // A transparent background leaves the pixels between the glyphs as they are.
    void SetBkTransparent(bool transparent) { mTransparent = transparent; }
    GSize GetTextExtent(std::string_view text) const;
    // False when the context is not valid or the drawing failed (reported).
    bool TextOut(int x, int y, std::string_view text);

    // The primary surface's engine surface while the display runs, else null.
    static GSurface* GetPrimarySurface();

private:
    // Takes the locks; false when the target's pixels are locked.
    bool TryTake();

    GSurface* mPrimary;
    GSurface& mTarget;
    plat::Surface* mDC = nullptr;
    // The primary's lock is taken before the target's, the order the cursor thread keeps too
    // (it holds the primary while it blits between its own sprites).
    std::unique_lock<std::recursive_mutex> mPrimaryLock;
    std::unique_lock<std::recursive_mutex> mTargetLock;
    std::int32_t mResult = 0;
    std::uint32_t mTextColor = 0;
    std::uint32_t mBackColor = 0xFFFFFF;
    bool mTransparent = false;
};
