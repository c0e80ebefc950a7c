/*
 * Checks the walkers' boundary map from the picture file to the finished path. Maps are drawn as
 * rows of characters, turned into cells and given to a Collision directly, as BMP bytes or as a
 * file. Blocking a region or a model is recorded beside the bound map, and RebuildLocalMap then
 * works the records into the local map, so the tests rebuild before they read local values. Row 0
 * is the top of the picture and has the highest z. The last tests save a map, damage the bytes and
 * expect the load to be refused.
 */
#include "app/actors/boundary_map.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/actors/draw_cells.h"
#include "tests/display/surface_fixture.h"
#include "tests/support/persist_roundtrip.h"
#include "tests/support/temp_dir.h"
#include "tools/boundary_map/boundary_bmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// One world unit per cell, no offset: cell (x, y) has its centre at (x + 0.5, h - y - 0.5).
void Load(Collision& map, const BoundaryCells& cells) {
    // A failed ASSERT leaves only this helper, not the test that called it; the test runs on with
    // whatever the map holds.
    ASSERT_TRUE(map.SetMap(cells.cells, GSize(cells.width, cells.height),
                           {static_cast<float>(cells.width), static_cast<float>(cells.height)},
                           {0.0f, 0.0f}));
}

// Rows count downwards while z grows upwards, hence the subtraction: on a map five cells high,
// cell (0, 4) has its centre at x 0.5, z 0.5 and cell (0, 0) at x 0.5, z 4.5.
GVector3 Centre(const BoundaryCells& cells, int x, int y) {
    return {static_cast<float>(x) + 0.5f, 0.0f, static_cast<float>(cells.height - y) - 0.5f};
}

std::vector<std::uint8_t> Decode(const std::string& bytes, int& width, int& height) {
    std::vector<std::uint8_t> grid;
    EXPECT_TRUE(Collision::DecodeBmp(bytes.data(), bytes.size(), grid, width, height));
    return grid;
}

// A BMP may store its rows from the bottom up or from the top down. Both must give the same grid
// with the top row first, and the palette index itself is the cell's value.
TEST(BoundaryMapBmp, EightBitIndicesInEitherRowOrderPaletteIgnored) {
    const BoundaryCells cells = DrawCells({".A#", "~3.", "B.."});
    for (bool topDown : {false, true}) {
        int width = 0;
        int height = 0;
        EXPECT_EQ(Decode(WriteBoundaryBmp8(cells, topDown), width, height), cells.cells);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 3);
    }
}

// A 24-bit picture can say only free (0) or blocked (255). A single step off white in one channel,
// as in 0xFFFFFE, already blocks. The rows are three pixels wide, 9 bytes, which the format pads
// to 12, so a reader that skips no padding gets the second row wrong.
TEST(BoundaryMapBmp, TwentyFourBitOnlyPureWhiteIsFree) {
    const std::vector<std::uint32_t> rgb = {0xFFFFFF, 0xFEFEFE, 0x000000,
                                            0xFFFFFE, 0xFFFFFF, 0x808080};
    int width = 0;
    int height = 0;
    EXPECT_EQ(Decode(WriteBmp24(rgb, 3, 2), width, height),
              (std::vector<std::uint8_t>{0, 255, 255, 255, 0, 255}));
}

TEST(BoundaryMapBmp, MalformedFilesRefused) {
    const std::string good = WriteBoundaryBmp8(DrawCells({"..", ".."}));
    // Copies the good file and overwrites a header field of the given width at the given offset,
    // low byte first as BMP stores its numbers. Each case so differs from a valid file in one
    // field.
    auto with = [&good](std::size_t at, std::uint32_t value, int bytes) {
        std::string bad = good;
        for (int i = 0; i < bytes; ++i) {
            bad[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return bad;
    };
    // Both limits and lengths are covered. A negative height means rows from the top down, so
    // -5000 must be measured by its size, like 5000. The rows are two bytes padded to four, so the
    // file holds 8 bytes of pixels; a height of 3 would need 12, and cutting one byte off leaves
    // 7.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"truncated header", good.substr(0, 40)},
        {"magic", with(0, 'X', 1)},
        {"info size", with(14, 12, 4)},
        {"planes", with(26, 2, 2)},
        {"16 bits", with(28, 16, 2)},
        {"compressed", with(30, 1, 4)},
        {"width 0", with(18, 0, 4)},
        {"width 5000", with(18, 5000, 4)},
        {"height 0", with(22, 0, 4)},
        {"height -5000", with(22, static_cast<std::uint32_t>(-5000), 4)},
        {"offset past the end", with(10, 0x7FFFFFFF, 4)},
        {"offset into the headers", with(10, 20, 4)},
        {"rows past the end", good.substr(0, good.size() - 1)},
        {"height beyond the data", with(22, 3, 4)},
    };
    for (const auto& [name, bytes] : cases) {
        std::vector<std::uint8_t> grid;
        int width = 0;
        int height = 0;
        EXPECT_FALSE(Collision::DecodeBmp(bytes.data(), bytes.size(), grid, width, height)) << name;
        // A refused file must leave the grid empty, so no half-read rows can be taken for a map.
        EXPECT_TRUE(grid.empty()) << name;
    }
}

// Puts a file manager that searches a temporary folder in place of the global one, so that
// LoadBoundaryMap finds the files a test has written there.
class BoundaryMapFiles : public testing::Test {
protected:
    void SetUp() override {
        mFiles.AddSearchPathEntry(PathFileMgr::kMainList, mDir.Path().c_str(), 0,
                                  PathFileMgr::kUnindexed, false);
        mFiles.RebuildSearchPaths();
        // The old manager is kept before the global is overwritten, and TearDown puts it back.
        // Without that the global would point at a member of a destroyed fixture for the tests
        // that follow.
        mSaved = gFileMgr;
        gFileMgr = &mFiles;
    }
    void TearDown() override { gFileMgr = mSaved; }

    // Declared before the file manager, so it is destroyed after it: the folder outlasts the
    // manager that searches it.
    TempDir mDir;
    PathFileMgr mFiles;
    GFileMgr* mSaved = nullptr;
};

TEST_F(BoundaryMapFiles, LoadsDrawnMapsAndRefusesBadOnes) {
    const BoundaryCells cells = DrawCells({"..#", "A~."});
    mDir.Write("room.bmp", WriteBoundaryBmp8(cells));
    mDir.Write("grey.bmp", WriteBoundaryBmp24(cells, 0xFEFEFE));
    mDir.Write("bad.bmp", "BM not a picture at all, not even close to fifty-four bytes");
    Collision map;
    // The name is given without ".bmp". The world of 30 by 20 units lies over 3 by 2 cells, so a
    // cell is 10 units on a side.
    EXPECT_TRUE(map.LoadBoundaryMap("room", {30.0f, 20.0f}, {5.0f, 5.0f}));
    EXPECT_EQ(map.GetBoundMap(), cells.cells);
    // The offset is added first: (-5, -5) becomes (0, 0), the bottom left corner of the world,
    // which is column 0 of the bottom row, row 1.
    EXPECT_EQ(map.WorldToMap({-5.0f, 0.0f, -5.0f}), GPoint(0, 1));
    EXPECT_TRUE(map.LoadBoundaryMap("grey", {3.0f, 2.0f}, {}));
    // The same drawing as 24-bit loses its detail: the region cell and the expensive cell both
    // come back as 255, like the wall.
    EXPECT_EQ(map.GetBoundMap(), (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0}));
    // Without an engine to stop the game, a bad file leaves walkers a free map.
    EXPECT_FALSE(map.LoadBoundaryMap("bad", {3.0f, 2.0f}, {}));
    EXPECT_EQ(map.GetMapSize(), GSize(128, 128));
}

// The two failures are treated differently. A missing file is only logged and the load still
// returns true with a free map, while a malformed one raises an engine error, which the capturing
// engine turns into a thrown int.
TEST_F(BoundaryMapFiles, MissingAndMalformedFilesReported) {
    // 60 bytes keep the 54 bytes of headers whole and cut the file off soon after them.
    mDir.Write("bad.bmp", WriteBoundaryBmp8(DrawCells({"..", ".."})).substr(0, 60));
    CapturingEngine engine;
    Collision map;
    EXPECT_TRUE(map.LoadBoundaryMap("gone", {10.0f, 10.0f}, {}));
    EXPECT_TRUE(engine.Logged("Cannot load walker boundary map gone.bmp"));
    EXPECT_EQ(map.GetMapSize(), GSize(128, 128));
    // The engine error ends the game; the map left behind is free.
    EXPECT_THROW(map.LoadBoundaryMap("bad", {10.0f, 10.0f}, {}), int);
    ASSERT_FALSE(engine.errors.empty());
    EXPECT_EQ(engine.errors.back(), "bad.bmp is not a valid 8-bit or 24-bit BMP file");
    EXPECT_EQ(map.GetMapSize(), GSize(128, 128));
}

// The stand-by map has 128 by 128 free cells spread over the world size asked for, here 2 units to
// a cell. The point (100, 200) falls in column 50 of row 27.
TEST(BoundaryMap, MissingFileGivesFreeMap) {
    Collision map;
    EXPECT_TRUE(map.LoadBoundaryMap("no_such_map", {256.0f, 256.0f}, {0.0f, 0.0f}));
    EXPECT_EQ(map.GetMapSize(), GSize(128, 128));
    EXPECT_EQ(map.GetBoundMap(), std::vector<std::uint8_t>(128 * 128, 0));
    EXPECT_TRUE(map.IsWalkable({100.0f, 0.0f, 200.0f}));
}

// A world size of 0 would leave cells without a width, and 3 bytes cannot fill 2 by 2 cells. After
// a refusal the object has no map: path searches return 0 and no point is walkable.
TEST(BoundaryMap, WorldSizeZeroAndWrongGridRefused) {
    Collision map;
    EXPECT_FALSE(map.SetMap(std::vector<std::uint8_t>(4, 0), GSize(2, 2), {0.0f, 10.0f}, {}));
    EXPECT_FALSE(map.SetMap(std::vector<std::uint8_t>(3, 0), GSize(2, 2), {10.0f, 10.0f}, {}));
    EXPECT_FALSE(map.HasMap());
    std::vector<GVector3> path;
    EXPECT_EQ(map.FindPath(kNoHeading, {1, 0, 1}, kNoHeading, {5, 0, 5}, 0.0f, path, false), 0);
    EXPECT_FALSE(map.IsWalkable({1, 0, 1}));
}

// Positions are rounded down, not towards zero. Half a unit left of the map must be column -1;
// cutting off the fraction would make it column 0 and count the point as on the map.
TEST(BoundaryMap, CellsFloorBelowZero) {
    const BoundaryCells cells = DrawCells({"....", "....", "...."});
    Collision map;
    Load(map, cells);
    EXPECT_EQ(map.WorldToMap({0.5f, 0.0f, 0.5f}), GPoint(0, 2));
    EXPECT_FALSE(map.IsOnMap({-0.5f, 0.0f, 0.5f}));
    EXPECT_FALSE(map.IsOnMap({0.5f, 0.0f, -0.5f}));
    EXPECT_TRUE(map.IsOnMap({3.9f, 0.0f, 2.9f}));
    // Each axis is clamped by itself: x -7 goes to column 0, and z 99 lies far above the map and
    // so goes to row 0, the top one.
    EXPECT_EQ(map.WorldToMapClamped({-7.0f, 0.0f, 99.0f}), GPoint(0, 0));
    // The way back gives the middle of the cell: column 1 is x 1.5, and row 0 of three is z 3 -
    // 0.5 = 2.5.
    const GVector3 centre = map.MapToWorld({1, 0});
    EXPECT_FLOAT_EQ(centre.x, 1.5f);
    EXPECT_FLOAT_EQ(centre.z, 2.5f);
}

TEST(BoundaryMap, RegionsBlockAndUnblock) {
    // Region A (128) is a door; B (129) the floor round it.
    const BoundaryCells cells = DrawCells({"BBBB", "BAAB", "BBBB", "...."});
    Collision map;
    Load(map, cells);
    int replans = 0;
    map.SetReplanHook([&replans] { ++replans; });
    const GVector3 door = Centre(cells, 1, 1);
    const GVector3 round = Centre(cells, 0, 0);
    EXPECT_EQ(map.GetLocalValue(door), 0);

    map.BlockRegion(128, 128);
    // A region given as its own boundary is just blocked. It gets no association and no expensive
    // ring.
    EXPECT_TRUE(map.GetRegionAssociations().empty());
    EXPECT_TRUE(map.GetExpensiveRegions().empty());
    map.RebuildLocalMap();
    EXPECT_FALSE(map.IsWalkable(door));

    // With a different second region, the first is blocked, the second becomes expensive (7 in the
    // local map) and the pair is stored as an association from the first to the second.
    map.BlockRegion(128, 129);
    map.RebuildLocalMap();
    EXPECT_EQ(map.GetLocalValue(round), 7);
    EXPECT_TRUE(map.IsInRegion(round, 128));
    // Each of the two BlockRegion calls ran the hook once; the rebuilds did not run it.
    EXPECT_EQ(replans, 2);

    // Unblocked, the door is walkable and the floor round it no longer expensive; the door
    // still counts the floor round it as its own.
    map.UnblockRegion(128, 129);
    map.RebuildLocalMap();
    EXPECT_TRUE(map.IsWalkable(door));
    EXPECT_EQ(map.GetLocalValue(round), 0);
    EXPECT_TRUE(map.GetExpensiveRegions().empty());
    EXPECT_TRUE(map.IsInRegion(door, 128));
    EXPECT_TRUE(map.IsInRegion(round, 128));
    EXPECT_EQ(map.GetRegionAssociations(), (std::map<int, int>{{128, 129}}));
    // Still 2: opening a region does not ask the walkers to plan again.
    EXPECT_EQ(replans, 2);
}

// Unblocking (r, b) drops what is stored under b, not under r: a chain r -> b -> c loses its
// second link and keeps its first.
TEST(BoundaryMap, UnblockingARegionDropsTheAssociationStoredUnderItsBoundary) {
    const BoundaryCells cells = DrawCells({"ABC."});
    Collision map;
    Load(map, cells);
    map.BlockRegion(128, 129);
    map.BlockRegion(129, 130);
    map.UnblockRegion(128, 129);
    // The pair stored under 129 is gone and the one stored under 128 is left, so the second cell
    // still counts as part of 128 and the third no longer does.
    EXPECT_EQ(map.GetRegionAssociations(), (std::map<int, int>{{128, 129}}));
    EXPECT_TRUE(map.IsInRegion(Centre(cells, 1, 0), 128));
    EXPECT_FALSE(map.IsInRegion(Centre(cells, 2, 0), 128));
}

TEST(BoundaryMap, RegionAssociationsFollowTheChainAndCyclesEnd) {
    const BoundaryCells cells = DrawCells({"ABC."});
    Collision map;
    Load(map, cells);
    map.BlockRegion(128, 129);
    map.BlockRegion(129, 130);
    EXPECT_TRUE(map.IsInRegion(Centre(cells, 1, 0), 128));
    EXPECT_TRUE(map.IsInRegion(Centre(cells, 2, 0), 128)) << "128 -> 129 -> 130";
    EXPECT_FALSE(map.IsInRegion(Centre(cells, 0, 0), 129)) << "associations lead one way";
    // A chain that comes back to where it started ends.
    map.BlockRegion(130, 128);
    // Now 128 -> 129 -> 130 -> 128 is a ring. The search has to notice that it is back at a region
    // it has seen, or it would never return for a cell outside the ring, such as the free one
    // checked below.
    EXPECT_TRUE(map.IsInRegion(Centre(cells, 2, 0), 128));
    EXPECT_TRUE(map.IsInRegion(Centre(cells, 0, 0), 129)) << "129 -> 130 -> 128";
    EXPECT_FALSE(map.IsInRegion(Centre(cells, 3, 0), 128));
    // 127 is not a region value and is matched by no cell here. A point off the map lies in no
    // region at all.
    EXPECT_FALSE(map.IsInRegion(Centre(cells, 0, 0), 127));
    EXPECT_FALSE(map.IsInRegion({-3.0f, 0.0f, 0.5f}, 128));
}

// A region whose boundary is given as a plain cost class does not take in every cell of that
// cost: only region values are followed.
TEST(BoundaryMap, AnAssociationToAPlainCostIsNotFollowed) {
    const BoundaryCells cells = DrawCells({"A5.5"});
    Collision map;
    Load(map, cells);
    map.BlockRegion(128, 5);
    EXPECT_TRUE(map.IsInRegion(Centre(cells, 0, 0), 128));
    // Cells 1 and 3 have cost 5, the value the association names, and cell 2 is free. None of them
    // may join the region.
    for (const int x : {1, 2, 3})
        EXPECT_FALSE(map.IsInRegion(Centre(cells, x, 0), 128)) << x;
}

TEST(BoundaryMap, BlockedModelWithExpensiveRingReplans) {
    const BoundaryCells cells = DrawCells({".....", ".....", ".....", ".....", "....."});
    Collision map;
    Load(map, cells);
    int replans = 0;
    map.SetReplanHook([&replans] { ++replans; });
    // The two corners of the box may come in either order. On x they cover 1.8 to 2.2, which is
    // columns 1 to 2; on z the same span is rows 2 to 3, counted from the top of five rows.
    map.BlockModel(7, GBox{{2.2f, 0.0f, 2.2f}, {1.8f, 1.0f, 1.8f}});
    EXPECT_EQ(replans, 1);
    // The stored rectangle includes its right and bottom cells, so (1, 2, 2, 3) is four cells, not
    // one.
    EXPECT_EQ(map.GetModelBlocks().at(7), GRect(1, 2, 2, 3));
    map.RebuildLocalMap();
    // The blocked cells are 255 and a ring one cell wide round them costs 7, reaching the left and
    // bottom edges of the map.
    const std::vector<std::uint8_t> expected = {0, 0,   0,   0, 0, //
                                                7, 7,   7,   7, 0, //
                                                7, 255, 255, 7, 0, //
                                                7, 255, 255, 7, 0, //
                                                7, 7,   7,   7, 0};
    EXPECT_EQ(map.GetLocalMap(), expected);
    map.UnblockModel(7);
    map.RebuildLocalMap();
    // Nothing of the ring may stay behind: the rebuild starts again from the bound map. As with
    // regions, taking the block away does not run the hook.
    EXPECT_EQ(map.GetLocalMap(), cells.cells);
    EXPECT_EQ(replans, 1);
}

// The cost falls by one for each ring away from the walker. The first ring is the square of 3 by 3
// cells and has 23, like the centre; beyond it a cell's ring is 1 plus its steps sideways and up
// or down from that square. Cell (7, 9) is one step out, ring 2, cost 22. Cell (9, 10) is 1 + 2
// steps out, ring 4, cost 20. Ring 6 with 18 is the last one marked.
TEST(BoundaryMap, WalkerFootprintRings) {
    BoundaryCells cells;
    cells.width = cells.height = 15;
    cells.cells.assign(15 * 15, 0);
    Collision map;
    Load(map, cells);
    map.MarkActor({Centre(cells, 7, 7), 0.0f, 1.0f, false},
                  1); // one cell of radius, one extra ring
    const auto at = [&](int x, int y) {
        // The local map is one run of cells, row after row, 15 to a row.
        return map.GetLocalMap()[static_cast<std::size_t>(y * 15 + x)];
    };
    EXPECT_EQ(at(7, 7), 23);
    EXPECT_EQ(at(8, 8), 23);
    EXPECT_EQ(at(7, 9), 22);
    EXPECT_EQ(at(7, 13), 18);
    EXPECT_EQ(at(7, 14), 0);
    EXPECT_EQ(at(9, 10), 20); // ring 4 (the rings are diamonds past the first)
    // Even a walker with no radius takes up one cell.
    EXPECT_EQ(map.ActorRadiusInCells(0.0f), 1);
}

// A map with a walled room of expensive cells. The room is open at the bottom and, in row 3, to
// the right, where the free cell (5, 3) is its doorway.
class BoundaryMapPaths : public testing::Test {
protected:
    void SetUp() override {
        cells = DrawCells({
            "........", //
            "..####..", //
            "..#~~#..", //
            "..#~~...", //
            "........", //
        });
        Load(map, cells);
    }
    BoundaryCells cells;
    Collision map;
    std::vector<GVector3> path;
};

// Start and goal share cell (0, 4), so there is no route to search for. The path is the two exact
// points, not the centre of the cell.
TEST_F(BoundaryMapPaths, SameCellIsTheStraightPair) {
    const GVector3 a{0.2f, 0.0f, 0.3f};
    const GVector3 b{0.7f, 0.0f, 0.9f};
    EXPECT_EQ(map.FindPath(kNoHeading, a, kNoHeading, b, 0.0f, path, true), PathFinder::kFound);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_FLOAT_EQ(path[1].x, b.x);
}

TEST_F(BoundaryMapPaths, RouteKeepsTheCellBeforeTheDestination) {
    const GVector3 start = Centre(cells, 0, 4);
    // z 4.7 rounds down to 4, which is the top row of five. The point is off the cell's centre, so
    // the check on the last x tells the real destination from the centre at 5.5.
    const GVector3 goal{5.3f, 0.0f, 4.7f}; // in cell (5, 0)
    EXPECT_EQ(map.FindPath(kNoHeading, start, kNoHeading, goal, 0.0f, path, false),
              PathFinder::kFound);
    ASSERT_GE(path.size(), 3u);
    EXPECT_FLOAT_EQ(path.back().x, goal.x);
    // Every step stays within one cell of the last, also the step onto the destination.
    for (std::size_t i = 1; i < path.size(); ++i) {
        // If the cell before the destination were dropped as well, the last step would span two
        // cells and could cut across a wall corner.
        EXPECT_LE(std::abs(path[i].x - path[i - 1].x), 1.0f) << i;
        EXPECT_LE(std::abs(path[i].z - path[i - 1].z), 1.0f) << i;
        EXPECT_TRUE(map.IsWalkable(path[i])) << i;
    }
}

// Where a path ends: one that goes on to the destination leaves the route's last cell out,
// whether that is the goal's cell or the cell a goal radius let the search stop on; one that
// falls short ends on the route's last cell.
TEST(BoundaryMapPathEnd, DestinationTakesTheRoutesLastCell) {
    const BoundaryCells open = DrawCells({"........"});
    const BoundaryCells walled = DrawCells({"....#..."});
    // The cells are held by reference, so both drawings have to stay alive while the cases are
    // used.
    struct Case {
        const char* name;
        const BoundaryCells& cells;
        float radius;
        int bits;
        std::vector<float> xs; // the path's points after the start
    };
    const GVector3 destination{7.3f, 0.0f, 0.4f}; // in cell (7, 0)
    const std::vector<Case> cases = {
        {"to the goal's cell",
         open,
         0.0f,
         PathFinder::kFound,
         {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, destination.x}},
        // Two units of radius stop the search on (6, 0), a cell away: it gives way too.
        {"within the radius",
         open,
         2.0f,
         PathFinder::kFound,
         {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, destination.x}},
        {"short of a wall",
         walled,
         0.0f,
         PathFinder::kFound | PathFinder::kNearestOnly,
         {1.5f, 2.5f, 3.5f}},
    };
    for (const Case& c : cases) {
        Collision map;
        Load(map, c.cells);
        map.RebuildLocalMap();
        std::vector<GVector3> path;
        const GVector3 start = Centre(c.cells, 0, 0);
        // kNearestOnly is set along with kFound when the search could not get through: the path is
        // usable but ends short, here on the centre of cell 3 before the wall in cell 4.
        EXPECT_EQ(map.FindPath(kNoHeading, start, kNoHeading, destination, c.radius, path, false),
                  c.bits)
            << c.name;
        // One more than the listed points, because the path begins with the start itself.
        ASSERT_EQ(path.size(), c.xs.size() + 1) << c.name;
        EXPECT_FLOAT_EQ(path[0].x, start.x) << c.name;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_FLOAT_EQ(path[i + 1].x, c.xs[i]) << c.name << " " << i;
        }
    }
}

TEST_F(BoundaryMapPaths, OffMapDestinationEndsOnNearestCell) {
    const GVector3 start = Centre(cells, 0, 4);
    const int bits =
        map.FindPath(kNoHeading, start, kNoHeading, {30.0f, 0.0f, 2.5f}, 0.0f, path, false);
    // The point is 30 units out, so column 7 in the same row is the nearest on the map. The path
    // ends on that cell's centre and not on the point asked for, and kOffMap tells the caller so.
    EXPECT_EQ(bits, PathFinder::kFound | Collision::kOffMap);
    ASSERT_FALSE(path.empty());
    EXPECT_FLOAT_EQ(path.back().x, 7.5f);
    EXPECT_FLOAT_EQ(path.back().z, 2.5f);
}

// The last argument of FindPath decides. With true, as for a click, the path is cut before the
// expensive cells; with false the same search may enter them and reaches the point.
TEST_F(BoundaryMapPaths, ClickIntoExpensiveCellsStopsBeforeThem) {
    map.RebuildLocalMap();
    const GVector3 start = Centre(cells, 7, 3);
    const GVector3 click = Centre(cells, 3, 3);
    EXPECT_EQ(map.FindPath(kNoHeading, start, kNoHeading, click, 0.0f, path, true),
              PathFinder::kFound);
    ASSERT_FALSE(path.empty());
    EXPECT_FLOAT_EQ(path.back().x, 5.5f); // the doorway's free cell
    // No point of the path may lie on an expensive cell, not just the last one.
    for (const GVector3& p : path) {
        EXPECT_NE(map.GetLocalValue(p), 7);
    }
    // A script's walk goes all the way.
    EXPECT_EQ(map.FindPath(kNoHeading, start, kNoHeading, click, 0.0f, path, false),
              PathFinder::kFound);
    EXPECT_FLOAT_EQ(path.back().x, click.x);
}

// Blocks, associations and both grids are saved, so a loaded map answers as before without being
// rebuilt.
TEST(BoundaryMapPersist, RoundTripKeepsGridsAndBlocks) {
    const BoundaryCells cells = DrawCells({"A..#", "..~B"});
    Collision map;
    Load(map, cells);
    map.BlockRegion(128, 129);
    map.BlockModel(3, GBox{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}});
    map.RebuildLocalMap();
    for (bool text : {false, true}) {
        const std::string data = PersistWrite(text, "Collision", [&](GPersistState& s) {
            EXPECT_TRUE(Collision::PersistMembers(&map, s, 4));
        });
        Collision loaded;
        PersistRead(data, text, "Collision", [&](GPersistState& s) {
            EXPECT_TRUE(Collision::PersistMembers(&loaded, s, 4));
        });
        EXPECT_EQ(loaded.GetMapSize(), map.GetMapSize());
        EXPECT_EQ(loaded.GetBoundMap(), map.GetBoundMap());
        EXPECT_EQ(loaded.GetLocalMap(), map.GetLocalMap());
        EXPECT_EQ(loaded.GetBlockedRegions(), map.GetBlockedRegions());
        EXPECT_EQ(loaded.GetExpensiveRegions(), map.GetExpensiveRegions());
        EXPECT_EQ(loaded.GetRegionAssociations(), map.GetRegionAssociations());
        EXPECT_EQ(loaded.GetModelBlocks(), map.GetModelBlocks());
        // World size and offset are compared through their effect: the same point has to fall in
        // the same cell.
        EXPECT_EQ(loaded.WorldToMap({2.5f, 0.0f, 0.5f}), map.WorldToMap({2.5f, 0.0f, 0.5f}));
    }
}

TEST(BoundaryMapPersist, SavedMapWithoutItsBytesRefused) {
    Collision map;
    Load(map, DrawCells({"..", ".."}));
    const std::string saved = PersistWrite(false, "Collision", [&](GPersistState& s) {
        EXPECT_TRUE(Collision::PersistMembers(&map, s, 4));
    });
    // The length is given because the text holds zero bytes and would otherwise end after the
    // first 2. It is the map's width and height, two 32-bit numbers with the low byte first.
    const std::string sizeBytes("\x02\x00\x00\x00\x02\x00\x00\x00", 8);
    const std::size_t at = saved.find(sizeBytes);
    ASSERT_NE(at, std::string::npos);
    // Sizes larger than the bytes that follow, or no map can have.
    for (const GSize& size : {GSize(64, 64), GSize(0, 2), GSize(100000, 100000), GSize(2, -2)}) {
        std::string bad = saved;
        std::memcpy(bad.data() + at, &size.cx, 4);
        std::memcpy(bad.data() + at + 4, &size.cy, 4);
        Collision loaded;
        bool ok = true;
        try {
            PersistRead(bad, false, "Collision",
                        [&](GPersistState& s) { ok = Collision::PersistMembers(&loaded, s, 4); });
        } catch (...) {
            ok = false; // a reader that runs out of data stops the load
        }
        // A refusal may come as false or as an exception from the reader. Either way the object
        // must be left without a map or cells.
        EXPECT_FALSE(ok) << size.cx;
        EXPECT_FALSE(loaded.HasMap()) << size.cx;
        EXPECT_TRUE(loaded.GetBoundMap().empty()) << size.cx;
    }
}

TEST(BoundaryMapPersist, SavedWorldThatCannotBeMappedRefused) {
    Collision map;
    // The width 12345.5 and the x offset 678.25 are exact as floats and unlike the other saved
    // values, so their bytes can be found in the saved data.
    ASSERT_TRUE(map.SetMap(std::vector<std::uint8_t>(4, 0), GSize(2, 2), {12345.5f, 2.0f},
                           {678.25f, 0.0f}));
    const std::string saved = PersistWrite(false, "Collision", [&](GPersistState& s) {
        EXPECT_TRUE(Collision::PersistMembers(&map, s, 4));
    });
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (float from : {12345.5f, 678.25f}) {
        for (float to : bad) {
            // Zero and negative offsets are valid and skipped, while infinity and NaN are still
            // tried: NaN compares false with everything, so it does not meet this condition. That
            // makes four bad widths and two bad offsets.
            if (from == 678.25f && to <= 0.0f) {
                continue; // any finite offset is fine
            }
            std::string changed = saved;
            const std::string pattern(reinterpret_cast<const char*>(&from), sizeof from);
            const std::size_t at = changed.find(pattern);
            ASSERT_NE(at, std::string::npos);
            std::memcpy(changed.data() + at, &to, sizeof to);
            Collision loaded;
            bool ok = true;
            PersistRead(changed, false, "Collision",
                        [&](GPersistState& s) { ok = Collision::PersistMembers(&loaded, s, 4); });
            EXPECT_FALSE(ok) << from << " -> " << to;
            EXPECT_FALSE(loaded.HasMap()) << from << " -> " << to;
        }
    }
}

} // namespace
