// Sub-pixel sprites: tiles sampled down from shifted corners of an (enlarged) source.
#include "engine/display/sub_sprite.h"

#include "engine/core/ventrix.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/sprite.h"
#include "engine/display/sprite_pixels.h"
#include "engine/display/surface.h"
#include "engine/display/surface_copy.h"

namespace {

constexpr const char* kName = "SubSprite";

using Pixels = SpritePixels;

} // namespace

// Logs mColumns and mRows, so Build stores them before its first check. Dropping the result makes
// GetResult give no sprite and Draw return false; the constant false lets Build refuse and return
// in one statement.
bool SubSprite::Refuse(const char* why) {
    if (Ventrix* engine = GetEngine())
        engine->Log("SubSprite: cannot divide a sprite into %d x %d tiles (%s)", mColumns, mRows,
                    why);
    mResult.Release();
    mTile = GSize();
    return false;
}

// Makes a working copy of the source, enlarged or not, then reduces a shifted window of it into
// each tile of the result. The old result goes first, so a refused build cannot leave the previous
// grid in use.
bool SubSprite::Build(std::uint32_t source, int columns, int rows, bool enlarge, int format) {
    mSource = source;
    mColumns = columns;
    mRows = rows;
    mResult.Release();
    mTile = GSize();
    Ventrix* engine = GetEngine();
    if (!engine)
        return false;
    // The counts come from the actors' face definitions, so they are checked, not trusted.
    if (columns < 1 || rows < 1)
        return Refuse("fewer than one");
    if (columns != 1 && (columns != 2 && columns != 4))
        return Refuse("only 1, 2 or 4 columns");
    if (columns != 1 && rows != columns)
        return Refuse("rows must equal columns");
    const GSize size = engine->GetSpriteSize(source);
    if (size.cx < 2 || size.cy < 2)
        return Refuse("source too small");
    const bool transparent =
        engine->GetSprite(source) && engine->GetSprite(source)->IsTransparent();

    // A single column needs no sampling. A 16 x 16 source gives one 15 x 15 tile copied from
    // (1,1), and the row count is ignored, which Draw mirrors by accepting only tile 0,0.
    if (columns == 1) {
        mTile = GSize(size.cx - 1, size.cy - 1);
        mResult.SetSize(kName, mTile.cx, mTile.cy, format);
        CopySpriteRect(mResult.GetHandle(), GPoint(), source, GRect(1, 1, size.cx, size.cy));
    } else {
        // The working source, in the result's format.
        GAutoSprite work;
        GSize tile;
        // For an 8 x 8 source and two columns, enlarging gives a 16 x 16 working sprite and a tile
        // of 8 x 8; otherwise the working sprite stays 8 x 8 and the tile is 4 x 4.
        if (enlarge) {
            work.SetSize(kName, columns * size.cx, rows * size.cy, format);
            GSprite* to = engine->GetSprite(work.GetHandle());
            GSprite* from = engine->GetSprite(source);
            if (!to || !from || !to->StretchBlit(*from, nullptr, nullptr))
                engine->Log("SubSprite: stretching the source failed");
            tile = size;
        } else {
            work.SetSize(kName, size.cx, size.cy, format);
            CopySpriteRect(work.GetHandle(), GPoint(), source, GRect(0, 0, size.cx, size.cy));
            tile = GSize(size.cx / columns, size.cy / rows);
        }
        // The pixel given up leaves room for the shift. With two columns and a working width of
        // 16, the tile is 7 wide and its window 14; starting at 0 or 1, the window ends at 15 at
        // most and stays inside.
        mTile = GSize(tile.cx - 1, tile.cy - 1);
        if (mTile.cx < 1 || mTile.cy < 1)
            return Refuse("source too small");
        const GSize workSize = work.GetSize();
        // With a width that divides evenly this is exactly columns times the tile width: 16 - 2 =
        // 2 * 7. Otherwise there are spare pixels at the right or bottom, which no tile uses.
        mResult.SetSize(kName, workSize.cx - columns, workSize.cy - rows, format);
        // Four columns take two halvings through a buffer of twice the tile size.
        GAutoSprite half;
        if (columns == 4)
            half.SetSize(kName, 2 * mTile.cx, 2 * mTile.cy, format);
        {
            // The enclosing block ends these locks before the result is marked transparent below.
            Pixels in(*engine, work.GetHandle());
            Pixels out(*engine, mResult.GetHandle());
            if (!in.IsValid() || !out.IsValid())
                return Refuse("no pixels");
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j) {
                    // The window starts furthest right and down for the first tile and at 0,0 for
                    // the last. Each next column starts one working pixel further left, so its
                    // picture lies one working pixel further right, which is 1/columns of a pixel
                    // after the reduction.
                    const std::uint16_t* from = in.At(columns - 1 - j, rows - 1 - i);
                    std::uint16_t* to = out.At(j * mTile.cx, i * mTile.cy);
                    if (columns == 4) {
                        Pixels mid(*engine, half.GetHandle());
                        if (!mid.IsValid())
                            return Refuse("no pixels");
                        // For a tile of 7 x 7 the window of 28 x 28 becomes 14 x 14 here and 7 x 7
                        // in the next call. The buffer is overwritten for every tile.
                        DownSample2x2(mid.At(0, 0), GSize(2 * mTile.cx, 2 * mTile.cy),
                                      mid.GetPitch(), from, in.GetPitch(), format);
                        DownSample2x2(to, mTile, out.GetPitch(), mid.At(0, 0), mid.GetPitch(),
                                      format);
                    } else {
                        DownSample2x2(to, mTile, out.GetPitch(), from, in.GetPitch(), format);
                    }
                }
        }
    }
    if (transparent)
        engine->SetSpriteTransparent(mResult.GetHandle(), true);
    return mResult.GetHandle() != 0;
}

// The tile at column 1, row 0 of a 7 x 7 grid is the rectangle 7,0,14,7 of the result. The indices
// are checked because a column too far would otherwise select pixels outside the grid.
bool SubSprite::Draw(std::uint32_t target, int column, int row, GPoint point, const GBlitFx* fx) {
    Ventrix* engine = GetEngine();
    if (!engine || !mResult.GetHandle() || column < 0 || row < 0 ||
        column >= (mColumns == 1 ? 1 : mColumns) || row >= (mColumns == 1 ? 1 : mRows))
        return false;
    const GRect tile(column * mTile.cx, row * mTile.cy, (column + 1) * mTile.cx,
                     (row + 1) * mTile.cy);
    return engine->BlitSprite(target, mResult.GetHandle(), point, &tile, fx);
}
