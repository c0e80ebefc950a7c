/*
 * Checks PathFinder's searches over grids of one-byte cells, where 255 blocks and other values set
 * the cost of stepping on a cell. FindPath returns a set of bits and fills a route, which the
 * tests compare as printed text, as a hash, or by the rules in ExpectWalkable. Small drawn grids
 * pin exact routes, a walled field pins the expansion limit, and seeded grids pin the breaking of
 * ties and the reuse of one finder. A seeded grid and its start and goal come from one stream of
 * numbers, so the order of the draws is part of the test data.
 */
#include "app/actors/path_finder.h"
#include "tests/actors/draw_cells.h"
#include "tools/boundary_map/boundary_bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Prints the cells as (x,y) with nothing between them, the form RouteCase's route is written in,
// so a failed comparison shows both routes in full.
std::string Route(const std::vector<PathCell>& cells) {
    std::string out;
    for (const PathCell& c : cells) {
        out += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
    }
    return out;
}

// Every step moves to a neighbour, never straight back against the step before, never onto 255.
void ExpectWalkable(const BoundaryCells& map, const std::vector<PathCell>& route,
                    std::size_t from) {
    int previous = -1;
    // The cell at index from is where checking begins, and its own value is not tested. Callers
    // pass 1 when the start was moved, since the route still opens with the blocked start and the
    // step off it is not held to the rules. Adding to from, not subtracting from the size, keeps
    // an empty route from wrapping below zero.
    for (std::size_t i = from + 1; i < route.size(); ++i) {
        const int d = PathFinder::StepDirection(route[i - 1], route[i]);
        // A negative direction means the two cells are not neighbours. The assertion leaves this
        // helper at the first jump, as the reversal check needs a real direction.
        ASSERT_GE(d, 0) << "jump at " << i << " in " << Route(route);
        if (previous >= 0) {
            // Directions run round from 0 to 7, so the opposite of one lies four further on: after
            // 6, (6 + 4) % 8 = 2 would be a step straight back.
            EXPECT_NE(d, (previous + 4) % 8) << "reversal at " << i << " in " << Route(route);
        }
        previous = d;
        EXPECT_NE(map.cells[static_cast<std::size_t>(route[i].y * map.width + route[i].x)], 255);
    }
}

// One row of the golden table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct RouteCase {
    const char* name;
    std::vector<std::string> rows;
    PathCell start;
    PathCell goal;
    float startHeading;
    float goalHeading;
    int radius;
    // A sum of PathFinder's result bits: 1 for a route found, 2 for a start moved off a blocked
    // cell, 8 for a route to the nearest reachable cell. A blocked start gives 3 and an enclosed
    // goal 9; 0 comes with an empty route.
    int bits;
    const char* route;
};

class PathFinderRoutes : public testing::TestWithParam<RouteCase> {};

TEST_P(PathFinderRoutes, MatchGoldenRoute) {
    const RouteCase& c = GetParam();
    const BoundaryCells map = DrawCells(c.rows);
    std::vector<PathCell> route;
    const int bits = PathFinder().FindPath(map.cells.data(), c.start, c.goal, map.width, map.height,
                                           c.startHeading, c.goalHeading, c.radius, route);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(Route(route), c.route);
    ExpectWalkable(map, route, (bits & PathFinder::kStartMoved) != 0 ? 1 : 0);
}

const std::vector<std::string> kOpen5 = {".....", ".....", ".....", ".....", "....."};
// The start (3,3) sits inside the corner with the goal (3,0) beyond the bar. The expected step
// from (4,3) to (5,2) passes the corner of the blocked (4,2), so a diagonal may brush past a wall.
const std::vector<std::string> kWall = {
    ".......", //
    ".......", //
    "..###..", //
    "..#....", //
    "..#....", //
    ".......", //
};

// The detour in CostlyCellAvoided adds up by StepCost: 28 for four straight steps, 10, 18 and 10
// for the turns and 21 for the last three steps, 87 in total. A straight step onto value 6 costs
// 100, so going round wins, while value 5 is cheap enough to cross. In StartHeadingAwayTurnsRound,
// (2,3) would be a step straight back against heading 0, so the route leaves by (3,3).
INSTANTIATE_TEST_SUITE_P(
    Table, PathFinderRoutes,
    testing::Values(
        RouteCase{"StraightLineKeepsGoalCell",
                  kOpen5,
                  {0, 2},
                  {4, 2},
                  kNoHeading,
                  kNoHeading,
                  0,
                  1,
                  "(0,2)(1,2)(2,2)(3,2)(4,2)"},
        RouteCase{"DiagonalAcrossOpenGrid",
                  kOpen5,
                  {0, 0},
                  {4, 4},
                  kNoHeading,
                  kNoHeading,
                  0,
                  1,
                  "(0,0)(1,1)(2,2)(3,3)(4,4)"},
        RouteCase{"RoundTheWall",
                  kWall,
                  {3, 3},
                  {3, 0},
                  kNoHeading,
                  kNoHeading,
                  0,
                  1,
                  "(3,3)(4,3)(5,2)(4,1)(3,0)"},
        RouteCase{"StartHeadingAwayTurnsRound",
                  kOpen5,
                  {2, 2},
                  {2, 4},
                  0.0f,
                  kNoHeading,
                  0,
                  1,
                  "(2,2)(3,3)(2,4)"},
        RouteCase{"ArrivalHeadingZero",
                  kOpen5,
                  {0, 4},
                  {3, 0},
                  kNoHeading,
                  0.0f,
                  0,
                  1,
                  "(0,4)(1,3)(2,2)(3,2)(3,1)(3,0)"},
        RouteCase{"ArrivalHeadingSixPointTwo",
                  kOpen5,
                  {0, 4},
                  {3, 0},
                  kNoHeading,
                  6.2f,
                  0,
                  1,
                  "(0,4)(1,3)(2,2)(3,2)(3,1)(3,0)"},
        RouteCase{"RadiusTwoStopsShort",
                  kOpen5,
                  {0, 2},
                  {4, 2},
                  kNoHeading,
                  kNoHeading,
                  2,
                  1,
                  "(0,2)(1,2)(2,2)"},
        RouteCase{"CostlyCellAvoided",
                  {"......", "66666.", "......"},
                  {0, 0},
                  {0, 2},
                  kNoHeading,
                  kNoHeading,
                  0,
                  1,
                  "(0,0)(1,0)(2,0)(3,0)(4,0)(5,1)(4,2)(3,2)(2,2)(1,2)(0,2)"},
        RouteCase{"CostlyCellCrossedWhenCheaper",
                  {"......", "55555.", "......"},
                  {0, 0},
                  {0, 2},
                  kNoHeading,
                  kNoHeading,
                  0,
                  1,
                  "(0,0)(0,1)(0,2)"},
        RouteCase{"BlockedStartMovesTowardsGoal",
                  {"#....", "#....", "#...."},
                  {0, 1},
                  {4, 1},
                  kNoHeading,
                  kNoHeading,
                  0,
                  3,
                  "(0,1)(1,1)(2,1)(3,1)(4,1)"},
        RouteCase{"EnclosedGoalGoesToNearest",
                  {"......", "...###", "...#.#", "...###"},
                  {0, 0},
                  {4, 2},
                  kNoHeading,
                  kNoHeading,
                  0,
                  9,
                  "(0,0)(1,1)(2,2)"},
        // The cells behind the goal lie on the way: the route stops at the goal's first visit.
        RouteCase{"ArrivalCellsOnTheWayVisitedOnce",
                  {".........."},
                  {8, 0},
                  {4, 0},
                  kNoHeading,
                  1.5707964f,
                  0,
                  1,
                  "(8,0)(7,0)(6,0)(5,0)(4,0)"},
        RouteCase{"SameCellNoPath", kOpen5, {1, 1}, {1, 1}, kNoHeading, kNoHeading, 0, 0, ""},
        RouteCase{
            "NothingExplorable", {".#", "##"}, {0, 0}, {1, 1}, kNoHeading, kNoHeading, 0, 0, ""}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// Sectors are 45 degrees wide and their numbers fall as the heading grows: 0 gives 4, a quarter
// turn 2, a half turn 0, and minus a quarter turn wraps to 6. 6.2, just short of a full turn, is
// back in sector 4, and an eighth of pi, on the border of 4 and 3, goes to 3.
TEST(PathFinder, HeadingsMapToSectorsAndUnsetToNone) {
    EXPECT_EQ(PathFinder::HeadingToDirection(0.0f), 4);
    EXPECT_EQ(PathFinder::HeadingToDirection(6.2f), 4);
    EXPECT_EQ(PathFinder::HeadingToDirection(1.5707964f), 2);
    EXPECT_EQ(PathFinder::HeadingToDirection(3.1415927f), 0);
    EXPECT_EQ(PathFinder::HeadingToDirection(-1.5707964f), 6);
    EXPECT_EQ(PathFinder::HeadingToDirection(0.3926991f), 3);
    EXPECT_EQ(PathFinder::HeadingToDirection(kNoHeading), PathFinder::kNoDirection);
}

TEST(PathFinder, AStepCostsTheCellsCostMoreTheSharperItsTurnAndTheSameAlongADiagonal) {
    // A turn multiplies the cell's straight cost by about 1.41 for one sector, 2.5 for two and 5
    // for three, rounded to a whole number and equal to either side. Value 0 costs 7, so two
    // sectors make 17.5, entered as 18; value 130 costs 255 and gives 638.
    const struct {
        std::uint8_t value;
        int turn;
        int cost;
    } cases[] = {
        {0, 0, 7},     {0, 1, 10},    {0, -1, 10}, {0, 2, 18},  {0, -2, 18},
        {0, 3, 35},    {0, -3, 35},   {6, 1, 141}, {6, 3, 500}, {18, 0, 12},
        {130, 0, 255}, {130, 2, 638}, {7, 0, 254},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathFinder::StepCost(c.value, c.turn), c.cost)
            << int{c.value} << " turning " << c.turn;
    }
}

// An open field cut by a wall with one gap at its left end: the search floods the field
// in front of the wall before it finds the gap, so the field's size decides whether the gap is
// found within the expansion limit.
BoundaryCells WalledField(int width) {
    BoundaryCells map;
    map.width = width;
    map.height = 260;
    map.cells.assign(static_cast<std::size_t>(map.width * map.height), 0);
    // Row 200 is blocked from x = 1 on, which leaves (0, 200) as the one way through to the 59
    // rows beyond.
    for (int x = 1; x < width; ++x) {
        map.cells[static_cast<std::size_t>(200 * width + x)] = 255;
    }
    return map;
}

TEST(PathFinder, GivesUpAfterThirtyFiveThousandExpansions) {
    std::vector<PathCell> route;
    // Even the whole small field, 15,600 cells, is below the limit.
    const BoundaryCells small = WalledField(60); // 12,000 cells before the wall
    const PathCell smallGoal{30, 240};
    EXPECT_EQ(PathFinder().FindPath(small.cells.data(), {30, 100}, smallGoal, small.width,
                                    small.height, kNoHeading, kNoHeading, 0, route),
              PathFinder::kFound);
    EXPECT_EQ(route.back(), smallGoal);

    const BoundaryCells large = WalledField(400); // 80,000 cells before the wall
    const PathCell largeGoal{200, 240};
    // Running into the limit still counts as found, with the nearest-only bit added, and the route
    // then ends on the near side of the wall.
    EXPECT_EQ(PathFinder().FindPath(large.cells.data(), {200, 100}, largeGoal, large.width,
                                    large.height, kNoHeading, kNoHeading, 0, route),
              PathFinder::kFound | PathFinder::kNearestOnly);
    EXPECT_LT(route.back().y, 200);
    ExpectWalkable(large, route, 0);
}

// Seeded random grids: whatever the search returns is a walkable, unbroken, non-reversing route.
TEST(PathFinder, RandomGridsGiveWalkableRoutes) {
    // A fixed seed makes the same stream on each run. The product wraps as unsigned numbers do,
    // and the result is taken from the upper bits because the low bits of such a generator repeat
    // quickly.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Repeats set the odds: four of the twelve entries are 0 and two are 255, so about a sixth of
    // the cells are blocked. sizeof gives the number of entries because they are bytes.
    static constexpr std::uint8_t kValues[] = {0, 0, 0, 0, 1, 5, 7, 20, 23, 130, 255, 255};
    for (int round = 0; round < 200; ++round) {
        BoundaryCells map;
        map.width = 2 + static_cast<int>(next(20));
        map.height = 2 + static_cast<int>(next(20));
        for (int i = 0; i < map.width * map.height; ++i) {
            map.cells.push_back(kValues[next(sizeof kValues)]);
        }
        // Braced initialisers are evaluated left to right, so x is drawn before y. The start may
        // fall on a blocked cell, which the kStartMoved case below allows for.
        const PathCell start{static_cast<int>(next(static_cast<unsigned>(map.width))),
                             static_cast<int>(next(static_cast<unsigned>(map.height)))};
        const PathCell goal{static_cast<int>(next(static_cast<unsigned>(map.width))),
                            static_cast<int>(next(static_cast<unsigned>(map.height)))};
        const float headings[] = {kNoHeading, 0.0f, 2.0f, 4.5f};
        std::vector<PathCell> route;
        const int bits = PathFinder().FindPath(map.cells.data(), start, goal, map.width, map.height,
                                               headings[next(4)], headings[next(4)], 0, route);
        SCOPED_TRACE(round);
        if ((bits & PathFinder::kFound) == 0) {
            EXPECT_TRUE(route.empty());
            continue;
        }
        // The route opens with the start as given, even when that cell is blocked and the checked
        // walk begins one cell later.
        EXPECT_EQ(route.front(), start);
        ExpectWalkable(map, route, (bits & PathFinder::kStartMoved) != 0 ? 1 : 0);
        // The radius is 0 here, so a full find ends on the goal itself; with a larger one it could
        // stop short.
        if ((bits & PathFinder::kNearestOnly) == 0) {
            EXPECT_EQ(route.back(), goal);
        }
    }
}

// Routes over seeded random grids, recorded from the search as it stood with a plainly scanned
// open list. Whatever the open list becomes, ties must break as they did then, so every route
// stays the same cell for cell. Each row gives the grid's seed and shape; start, goal, headings
// and radius come from the same seed. A row that fails prints the row it found.
struct SeededRoute {
    unsigned seed;
    int width;
    int height;
    int blockedPercent;
    bool goalEnclosed; // walled in, so the search runs to its expansion limit
    int bits;
    std::size_t cells;
    std::uint64_t hash; // FNV-1a over the route's coordinates
};

std::uint64_t RouteHash(const std::vector<PathCell>& route) {
    // This starting value is also the hash of an empty route, as the first recorded row shows.
    std::uint64_t h = 14695981039346656037ull;
    for (const PathCell& c : route) {
        for (const int v : {c.x, c.y}) {
            // Takes in a whole 32-bit coordinate at once, x before y, and the product wraps at 64
            // bits. A version working byte by byte would not reproduce the recorded values.
            h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
        }
    }
    return h;
}

TEST(PathFinder, SeededGridRoutesStayAsRecorded) {
    static const SeededRoute kRows[] = {
        {101u, 8, 8, 0, false, 0, 0, 0xcbf29ce484222325ull},
        {198u, 8, 8, 10, false, 1, 1, 0x835f207b4ee59e2ull},
        {295u, 8, 8, 25, false, 1, 1, 0x835ec07b4ee4fb0ull},
        {392u, 8, 8, 40, false, 11, 6, 0x3d9fd3675b46d956ull},
        {489u, 12, 9, 0, false, 1, 4, 0xa1fc460382c980faull},
        {586u, 12, 9, 10, false, 1, 8, 0x42bf88c6d7479d10ull},
        {683u, 12, 9, 25, false, 11, 9, 0x5ff9b6ff31258748ull},
        {780u, 12, 9, 40, false, 9, 10, 0x7d9ecf1a0552e4cbull},
        {877u, 16, 16, 0, false, 1, 2, 0x6fb889c26330242full},
        {974u, 16, 16, 10, false, 1, 2, 0xb58b0fb9fe143e26ull},
        {1071u, 16, 16, 25, false, 9, 10, 0x43dc0938405987b5ull},
        {1168u, 16, 16, 40, false, 9, 8, 0x89fb6cc1971d50e5ull},
        {1265u, 24, 20, 0, false, 1, 9, 0xb894f5174aa02659ull},
        {1362u, 24, 20, 10, false, 1, 22, 0xb4a33b4270c7811eull},
        {1459u, 24, 20, 25, false, 1, 21, 0x29ec25fbe425f45dull},
        {1556u, 24, 20, 40, false, 1, 11, 0xc80249ebc5a0bedull},
        {1653u, 32, 32, 0, false, 1, 24, 0x202316c42e0e1a0aull},
        {1750u, 32, 32, 10, false, 1, 22, 0xcca380b31e67dea6ull},
        {1847u, 32, 32, 25, false, 1, 14, 0xb987d5884c4386bull},
        {1944u, 32, 32, 40, false, 11, 32, 0x9d7c0d254a94864cull},
        {2041u, 48, 40, 0, false, 1, 28, 0x54d906ad15370a59ull},
        {2138u, 48, 40, 10, false, 9, 18, 0x9c781df6b76d00adull},
        {2235u, 48, 40, 25, false, 3, 36, 0xd676da852f055f5eull},
        {2332u, 48, 40, 40, false, 1, 31, 0x6c82ddc8649ed109ull},
        {2429u, 64, 64, 0, false, 1, 45, 0xb4ddd6d504279f5aull},
        {2526u, 64, 64, 10, false, 1, 31, 0x3852a612ad8c7ee4ull},
        {2623u, 64, 64, 25, false, 1, 60, 0x91e89d9ebaed680dull},
        {2720u, 64, 64, 40, false, 1, 18, 0x175b94f40d6a17a8ull},
        {2817u, 40, 64, 0, false, 1, 28, 0xd3c972527e6655efull},
        {2914u, 40, 64, 10, false, 1, 19, 0x6bb343ed9d4f3605ull},
        {3011u, 40, 64, 25, false, 9, 33, 0xb9048ba563312808ull},
        {3108u, 40, 64, 40, false, 1, 18, 0x2c4227739734e13ull},
        {3205u, 48, 48, 10, true, 9, 38, 0x3f0964f613ea2255ull},
        {3302u, 220, 220, 10, true, 9, 201, 0xa3ee85a4dd464738ull},
        {3399u, 180, 240, 0, true, 9, 145, 0x3966a79e70a81554ull},
    };
    // No entry is 255, so blockedPercent alone decides how many cells the draws block. The order
    // and length of this list belong to the recorded data: changing either gives other grids and
    // with them other routes.
    static constexpr std::uint8_t kFree[] = {0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 6, 7, 20, 23, 130};
    const float headings[] = {kNoHeading, 0.0f, 0.8f, 2.0f, 3.1f, 4.5f, 5.5f};
    for (const SeededRoute& row : kRows) {
        unsigned seed = row.seed;
        auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        BoundaryCells map;
        map.width = row.width;
        map.height = row.height;
        for (int i = 0; i < map.width * map.height; ++i) {
            // A blocked cell takes one draw and a free one two, so where the stream stands after
            // the grid depends on the grid. Even at 0 percent the first draw is made, and dropping
            // it would shift what follows.
            map.cells.push_back(static_cast<int>(next(100)) < row.blockedPercent
                                    ? std::uint8_t{255}
                                    : kFree[next(sizeof kFree)]);
        }
        const PathCell start{static_cast<int>(next(static_cast<unsigned>(map.width))),
                             static_cast<int>(next(static_cast<unsigned>(map.height)))};
        const PathCell goal{static_cast<int>(next(static_cast<unsigned>(map.width))),
                            static_cast<int>(next(static_cast<unsigned>(map.height)))};
        // The wall goes up after start and goal are drawn and takes no draws itself, so the
        // headings and radius that follow are not shifted. A goal at the border has fewer than
        // eight neighbours, hence the bounds check.
        if (row.goalEnclosed) {
            for (int d = 0; d < 8; ++d) {
                const PathCell s = PathFinder::Step(d);
                const PathCell n{goal.x + s.x, goal.y + s.y};
                if (n.x >= 0 && n.y >= 0 && n.x < map.width && n.y < map.height) {
                    map.cells[static_cast<std::size_t>(n.y * map.width + n.x)] = 255;
                }
            }
        }
        // Separate statements fix the order of these draws, on which the recorded rows depend.
        const float startHeading = headings[next(std::size(headings))];
        const float goalHeading = headings[next(std::size(headings))];
        const int radius = static_cast<int>(next(4)) / 3; // mostly 0, sometimes 1
        std::vector<PathCell> route;
        const int bits = PathFinder().FindPath(map.cells.data(), start, goal, map.width, map.height,
                                               startHeading, goalHeading, radius, route);
        // One combined check, so a failure prints the full row in the table's own form and not
        // three separate mismatches.
        const bool same =
            bits == row.bits && route.size() == row.cells && RouteHash(route) == row.hash;
        EXPECT_TRUE(same) << "found {" << row.seed << "u, " << row.width << ", " << row.height
                          << ", " << row.blockedPercent << ", "
                          << (row.goalEnclosed ? "true" : "false") << ", " << bits << ", "
                          << route.size() << ", 0x" << std::hex << RouteHash(route) << std::dec
                          << "ull},";
    }
}

// A finder keeps its cell records from one search to the next, stamped with the search that
// wrote them. One finder given grids of growing and shrinking sizes, walls, headings and
// searches that run to the expansion limit must find, cell for cell, what a new finder finds.
TEST(PathFinder, AFinderKeptBetweenSearchesFindsWhatANewOneFinds) {
    unsigned seed = 999;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static constexpr std::uint8_t kValues[] = {0, 0, 0, 0, 1, 5, 7, 20, 23, 130, 255};
    const float headings[] = {kNoHeading, 0.0f, 2.0f, 4.5f};
    // Lives through the rounds, so it meets a new grid, usually of another size, with its records
    // from earlier ones still there.
    PathFinder kept;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        BoundaryCells map;
        // Now and then a field large enough for the search to give up in.
        const bool large = round % 20 == 7;
        // Rounds 7, 27, 47, 67, 87 and 107 are large, with 104,000 cells; the others have at most
        // 41 cells on a side. The round after a large one thus searches a small grid with records
        // left from a far bigger one.
        map.width = large ? 400 : 2 + static_cast<int>(next(40));
        map.height = large ? 260 : 2 + static_cast<int>(next(40));
        for (int i = 0; i < map.width * map.height; ++i) {
            map.cells.push_back(large ? 0 : kValues[next(sizeof kValues)]);
        }
        if (large) {
            for (int x = 1; x < map.width; ++x) {
                map.cells[static_cast<std::size_t>(200 * map.width + x)] = 255;
            }
        }
        PathCell start{static_cast<int>(next(static_cast<unsigned>(map.width))),
                       static_cast<int>(next(static_cast<unsigned>(map.height)))};
        PathCell goal{static_cast<int>(next(static_cast<unsigned>(map.width))),
                      static_cast<int>(next(static_cast<unsigned>(map.height)))};
        if (large) {
            // Far from the wall's one gap, as in the expansion limit's own test.
            start = {200, 100};
            goal = {200, 240};
        }
        const float startHeading = headings[next(4)];
        const float goalHeading = headings[next(4)];
        const int radius = static_cast<int>(next(4)) / 3;
        std::vector<PathCell> keptRoute;
        std::vector<PathCell> newRoute;
        // The two counts start out different, so the comparison below fails if neither search
        // writes its own.
        int keptExpansions = -1;
        int newExpansions = -2;
        const int keptBits =
            kept.FindPath(map.cells.data(), start, goal, map.width, map.height, startHeading,
                          goalHeading, radius, keptRoute, &keptExpansions);
        const int newBits =
            PathFinder().FindPath(map.cells.data(), start, goal, map.width, map.height,
                                  startHeading, goalHeading, radius, newRoute, &newExpansions);
        EXPECT_EQ(keptBits, newBits);
        EXPECT_EQ(Route(keptRoute), Route(newRoute));
        EXPECT_EQ(keptExpansions, newExpansions);
        // Confirms that the large rounds do run into the limit, so reuse is also tested after a
        // search that was cut off.
        if (large) {
            EXPECT_EQ(keptExpansions, PathFinder::kMaxExpansions);
        }
    }
}

} // namespace
