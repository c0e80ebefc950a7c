/*
 * Covers a control with repeats of one image and paints the rest in a border colour. Recalc turns
 * the settings into derived values: FitAxis cuts each axis down to the tiles that can be seen, and
 * what they leave uncovered is split into four strips. These are kept relative to the control's
 * corner, and Draw shifts them to its place in the target. Recalc must run after a setting or the
 * size changes, since Draw works from the derived values.
 */
#include "app/ui/background_control.h"

#include "app/ui/ui_paint.h"
#include "engine/core/ventrix.h"
#include "engine/storage/member_persist.h"

#include <algorithm>
#include <cstdint>

namespace {
GRuntimeClass* const kBackgroundControlBases[] = {&Control::sRuntimeClass};

// Rounds up, for b above zero: 7 / 3 gives 3. A negative a is divided as a positive one, because
// integer division drops the fraction, so -7 / 3 gives -2.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Fits the tiles of one axis into [0, extent): adjusts offset and count to the tiles that
// can be seen and gives the covered span. Steps over unseen tiles arithmetically, so huge
// counts and offsets cost nothing.
bool FitAxis(int tile, int extent, int& count, int& offset, int& nearEdge, int& farEdge) {
    std::int64_t n = count;
    std::int64_t o = offset;
    const std::int64_t t = tile;
    const std::int64_t e = extent;
    // Tiles that end at the offset. With tile 10, extent 35, count -3 and offset 50, the last tile
    // (40 to 50) is out of sight: one step leaves offset 40 and n -2. The rest are then recounted
    // from their near edge, giving count 2 at offset 20 and a span of 20 to 35. A count of zero
    // comes here too and fails.
    if (n <= 0) {
        if (o - t >= e) {
            const std::int64_t steps = std::min((o - t - e) / t + 1, -n);
            o -= t * steps;
            n += steps;
        }
        if (!(o > 0 && n < 0))
            return false;
        n = std::min(CeilDiv(o, t), -n);
        o -= t * n;
    } else {
        // Tiles that start at the offset. With tile 10, extent 35, offset -25 and count kAllTiles,
        // two steps bring the offset to -5; then CeilDiv(40, 10) leaves 4 tiles and the span is 0
        // to 35.
        if (o <= -t) {
            const std::int64_t steps = std::min((-o - t) / t + 1, n);
            o += t * steps;
            n -= steps;
        }
        if (!(o < e && n > 0))
            return false;
        n = std::min(CeilDiv(e - o, t), n);
    }
    // The count is now positive for both directions, and the offset is the near edge of the first
    // tile.
    count = static_cast<int>(n);
    offset = static_cast<int>(o);
    nearEdge = static_cast<int>(std::max<std::int64_t>(o, 0));
    farEdge = static_cast<int>(std::min<std::int64_t>(e, o + t * n));
    return true;
}

GRect Moved(const GRect& r, GPoint by) {
    return GRect(r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y);
}
void* MakeBackgroundControl() {
    return new BackgroundControl(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass BackgroundControl::sRuntimeClass("BackgroundControl", 2, sizeof(BackgroundControl),
                                               GRuntimeClass::kDefaultOrder + 10,
                                               &MakeBackgroundControl,
                                               &BackgroundControl::PersistMembers, nullptr, 1,
                                               kBackgroundControlBases,
                                               &DeleteInstance<BackgroundControl>);

BackgroundControl::BackgroundControl(const GRect& rect) : Control(rect) {
    sRuntimeClass.AddInstance(this);
    Recalc();
}

// The derived values are copied along with the settings they came from, so no Recalc is needed.
BackgroundControl::BackgroundControl(const BackgroundControl& other)
    : Control(other), mImage(other.mImage), mOffset(other.mOffset),
      mBorderColor(other.mBorderColor), mTileX(other.mTileX), mTileY(other.mTileY),
      mExtraRight(other.mExtraRight), mExtraBottom(other.mExtraBottom),
      mCalcImage(other.mCalcImage), mCalcOffset(other.mCalcOffset), mCalcTileX(other.mCalcTileX),
      mCalcTileY(other.mCalcTileY), mTiledRect(other.mTiledRect), mTileSize(other.mTileSize),
      mLeftBorder(other.mLeftBorder), mTopBorder(other.mTopBorder),
      mRightBorder(other.mRightBorder), mBottomBorder(other.mBottomBorder) {
    sRuntimeClass.AddInstance(this);
}

BackgroundControl::BackgroundControl(LoadPath path) : Control(path) {
    // The derived values are not worked out here: PersistMembers calls Recalc once the settings
    // are loaded.
    sRuntimeClass.AddInstance(this);
}

BackgroundControl::~BackgroundControl() {
    sRuntimeClass.RemoveInstance(this);
}

void BackgroundControl::SetBackground(std::uint32_t image, GPoint offset, std::uint32_t borderColor,
                                      int tilesX, int tilesY) {
    mImage = image;
    mOffset = offset;
    mBorderColor = borderColor;
    mTileX = tilesX;
    mTileY = tilesY;
    Recalc();
}

void BackgroundControl::Recalc() {
    const int width = std::max(0, mRect.right - mRect.left);
    const int height = std::max(0, mRect.bottom - mRect.top);
    mCalcImage = mImage;
    bool fits = false;
    if (mImage != 0) {
        Ventrix* engine = GetEngine();
        mTileSize = engine != nullptr ? engine->GetSpriteSize(mImage) : GSize();
        mCalcOffset = mOffset;
        mCalcTileX = mTileX;
        mCalcTileY = mTileY;
        GRect tiled;
        // A tile without area could never cover anything.
        fits = mTileSize.cx > 0 && mTileSize.cy > 0 &&
               FitAxis(mTileSize.cx, width, mCalcTileX, mCalcOffset.x, tiled.left, tiled.right) &&
               FitAxis(mTileSize.cy, height, mCalcTileY, mCalcOffset.y, tiled.top, tiled.bottom);
        // The extras trim the far edges of the covered span, and the borders take what is trimmed:
        // a span of 0 to 35 with mExtraRight 5 keeps 0 to 30. If a trim would leave nothing on
        // either axis, no tiles are drawn at all.
        if (fits && tiled.right - tiled.left > mExtraRight &&
            tiled.bottom - tiled.top > mExtraBottom) {
            tiled.right -= mExtraRight;
            tiled.bottom -= mExtraBottom;
            mTiledRect = tiled;
            GRect(0, 0, width, height)
                .SplitAround(mTiledRect, mLeftBorder, mTopBorder, mRightBorder, mBottomBorder);
        } else {
            fits = false;
        }
    }
    // One axis may have been fitted before the other failed, so the derived values are all reset.
    // The left strip takes the whole control, which Draw then fills with the border colour.
    if (!fits) {
        mCalcImage = 0;
        mCalcOffset = GPoint();
        mCalcTileX = mCalcTileY = 0;
        mTiledRect = mTopBorder = mRightBorder = mBottomBorder = GRect();
        mTileSize = GSize();
        mLeftBorder = GRect(0, 0, width, height);
    }
}

void BackgroundControl::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Control::OnRectChanged(oldRect, newRect);
    Recalc();
}

void BackgroundControl::UnloadResources() {
    if (mImage != 0)
        if (Ventrix* engine = GetEngine())
            engine->UnloadSprite(mImage);
}

void BackgroundControl::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    const GPoint origin(mRect.left, mRect.top);
    const std::uint32_t color = mBorderColor;
    for (const GRect& dirty : ClipRects(clip, mRect)) {
        for (const GRect* strip : {&mLeftBorder, &mTopBorder, &mRightBorder, &mBottomBorder}) {
            GRect part;
            if (part.Intersect(Moved(*strip, origin), dirty))
                FillColor(target, color, part, 1.0f);
        }
        GRect part;
        if (mCalcImage != 0 && part.Intersect(Moved(mTiledRect, origin), dirty))
            DrawTiles(target, part);
    }
}

void BackgroundControl::DrawTiles(std::uint32_t target, const GRect& part) {
    Ventrix* engine = GetEngine();
    const int tw = mTileSize.cx;
    const int th = mTileSize.cy;
    if (engine == nullptr || tw <= 0 || th <= 0)
        return;
    const GPoint first(mRect.left + mCalcOffset.x, mRect.top + mCalcOffset.y);
    const GRect p = Moved(part, GPoint(-first.x, -first.y));
    // p.left is not negative, as the tiled span begins at or after the first tile's edge, so the
    // division rounds down. The far edges are exclusive, hence the - 1: with tiles of 10, p from 5
    // to 20 gives columns 0 and 1, not 2.
    const int c0 = p.left / tw;
    const int c1 = std::min(mCalcTileX - 1, (p.right - 1) / tw);
    const int r0 = p.top / th;
    const int r1 = std::min(mCalcTileY - 1, (p.bottom - 1) / th);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const GRect tile(c * tw, r * th, (c + 1) * tw, (r + 1) * th);
            GRect shown;
            if (!shown.Intersect(tile, p))
                continue;
            // The visible piece in the tile's own coordinates: 5 to 10 for column 0 of a p that
            // starts at 5.
            const GRect source = Moved(shown, GPoint(-tile.left, -tile.top));
            engine->BlitSprite(target, mCalcImage,
                               GPoint(first.x + shown.left, first.y + shown.top), &source, nullptr);
        }
}

bool BackgroundControl::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<BackgroundControl*>(object);
    bool ok = s.PersistSpriteHandle("mImage", c->mImage);
    ok = PersistPoint(s, "mOffset", c->mOffset, GPoint()) && ok;
    ok = PersistHexInt(s, "mBorderColor", c->mBorderColor, 0) && ok;
    ok = PersistInt(s, "mTileX", c->mTileX, 0) && ok;
    ok = PersistInt(s, "mTileY", c->mTileY, 0) && ok;
    ok = PersistInt(s, "mExtraRight", c->mExtraRight, 0) && ok;
    ok = PersistInt(s, "mExtraBottom", c->mExtraBottom, 0) && ok;
    // The tiling follows from these and the rectangle, loaded before this class.
    if (!s.IsSaving())
        c->Recalc();
    return ok;
}
