#pragma once
// A rectangle tiled with an image; whatever the tiles leave uncovered takes one colour.
#include "engine/core/control.h"

class GPersistState;

class BackgroundControl : public Control {
    G_DECLARE_RUNTIME_CLASS()
    // Tile counts that cover the whole control.
    static constexpr int kAllTiles = 2147483647;

    explicit BackgroundControl(const GRect& rect);
    BackgroundControl(const BackgroundControl& other);
    explicit BackgroundControl(LoadPath path);
    ~BackgroundControl() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Counts: n > 0 tiles rightward (downward) from the offset, n < 0 tiles ending at it,
    // 0 none. The border colour is 0x00BBGGRR.
    void SetBackground(std::uint32_t image, GPoint offset, std::uint32_t borderColor, int tilesX,
                       int tilesY);
    // Derives the visible tiling and the border strips from the settings and the size.
    void Recalc();

    void UnloadResources() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;

    std::uint32_t mImage = 0;
    GPoint mOffset;
    std::uint32_t mBorderColor = 0;
    int mTileX = 0;
    int mTileY = 0;
    int mExtraRight = 0;
    int mExtraBottom = 0;
    std::uint32_t mCalcImage = 0;
    GPoint mCalcOffset;
    int mCalcTileX = 0;
    int mCalcTileY = 0;
    GRect mTiledRect;
    GSize mTileSize;
    GRect mLeftBorder, mTopBorder, mRightBorder, mBottomBorder;

private:
    void DrawTiles(std::uint32_t target, const GRect& part);
};
