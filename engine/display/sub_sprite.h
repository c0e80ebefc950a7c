#pragma once
// A sprite expanded into a grid of copies shifted by fractions of a pixel, so that small face
// parts can be placed between whole pixels: with two (four) columns, successive tiles hold the
// picture shifted by a half (a quarter) of a pixel.
#include "engine/core/rect.h"
#include "engine/display/auto_sprite.h"

#include <cstdint>

struct GBlitFx;

class SubSprite {
public:
    // Builds the grid from the source. One column gives a single tile: the source without its
    // first column and row. Otherwise the columns (2 or 4) choose the shift and the rows must
    // equal them; with `enlarge` the source is first stretched to columns x rows times its
    // size, so each tile is as large as the source less one pixel. A subdivision that cannot
    // be made (counts below 1, other counts, a source too small for the tiles) is refused
    // with a log line: false and no result.
    bool Build(std::uint32_t source, int columns, int rows, bool enlarge, int format);
    // Blits the tile to the point of the target; false without a result or for a tile
    // outside the grid.
    bool Draw(std::uint32_t target, int column, int row, GPoint point, const GBlitFx* fx);

    std::uint32_t GetResult() const { return mResult.GetHandle(); }
    GSize GetTileSize() const { return mTile; }
    int GetColumns() const { return mColumns; }
    int GetRows() const { return mRows; }

private:
    bool Refuse(const char* why);

    std::uint32_t mSource = 0;
    int mColumns = 0;
    int mRows = 0;
    GSize mTile;
    GAutoSprite mResult;
};
