#include "app/actors/path_finder.h"
#include "tests/actors/draw_cells.h"
#include "tools/boundary_map/boundary_bmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    for (std::size_t i = from + 1; i < route.size(); ++i) {
        const int d = PathFinder::StepDirection(route[i - 1], route[i]);
        ASSERT_GE(d, 0) << "jump at " << i << " in " << Route(route);
        if (previous >= 0) {
            EXPECT_NE(d, (previous + 4) % 8) << "reversal at " << i << " in " << Route(route);
        }
        previous = d;
        EXPECT_NE(map.cells[static_cast<std::size_t>(route[i].y * map.width + route[i].x)], 255);
    }
}

struct RouteCase {
    const char* name;
    std::vector<std::string> rows;
    PathCell start;
    PathCell goal;
    float startHeading;
    float goalHeading;
    int radius;
    int bits;
    const char* route;
};

class PathFinderRoutes : public testing::TestWithParam<RouteCase> {};

TEST_P(PathFinderRoutes, MatchGoldenRoute) {
    const RouteCase& c = GetParam();
    const BoundaryCells map = DrawCells(c.rows);
    std::vector<PathCell> route;
    const int bits = PathFinder::FindPath(map.cells.data(), c.start, c.goal, map.width, map.height,
                                          c.startHeading, c.goalHeading, c.radius, route);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(Route(route), c.route);
    ExpectWalkable(map, route, (bits & PathFinder::kStartMoved) != 0 ? 1 : 0);
}

const std::vector<std::string> kOpen5 = {".....", ".....", ".....", ".....", "....."};
const std::vector<std::string> kWall = {
    ".......", //
    ".......", //
    "..###..", //
    "..#....", //
    "..#....", //
    ".......", //
};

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

TEST(PathFinder, HeadingsMapToSectorsAndUnsetToNone) {
    EXPECT_EQ(PathFinder::HeadingToDirection(0.0f), 4);
    EXPECT_EQ(PathFinder::HeadingToDirection(6.2f), 4);
    EXPECT_EQ(PathFinder::HeadingToDirection(1.5707964f), 2);
    EXPECT_EQ(PathFinder::HeadingToDirection(3.1415927f), 0);
    EXPECT_EQ(PathFinder::HeadingToDirection(-1.5707964f), 6);
    EXPECT_EQ(PathFinder::HeadingToDirection(0.3926991f), 3);
    EXPECT_EQ(PathFinder::HeadingToDirection(kNoHeading), PathFinder::kNoDirection);
}

// An open field cut by a wall with one gap at its left end: the search floods the field
// in front of the wall before it finds the gap, so the field's size decides whether the gap is
// found within the expansion limit.
BoundaryCells WalledField(int width) {
    BoundaryCells map;
    map.width = width;
    map.height = 260;
    map.cells.assign(static_cast<std::size_t>(map.width * map.height), 0);
    for (int x = 1; x < width; ++x) {
        map.cells[static_cast<std::size_t>(200 * width + x)] = 255;
    }
    return map;
}

TEST(PathFinder, GivesUpAfterThirtyFiveThousandExpansions) {
    std::vector<PathCell> route;
    const BoundaryCells small = WalledField(60); // 12,000 cells before the wall
    const PathCell smallGoal{30, 240};
    EXPECT_EQ(PathFinder::FindPath(small.cells.data(), {30, 100}, smallGoal, small.width,
                                   small.height, kNoHeading, kNoHeading, 0, route),
              PathFinder::kFound);
    EXPECT_EQ(route.back(), smallGoal);

    const BoundaryCells large = WalledField(400); // 80,000 cells before the wall
    const PathCell largeGoal{200, 240};
    EXPECT_EQ(PathFinder::FindPath(large.cells.data(), {200, 100}, largeGoal, large.width,
                                   large.height, kNoHeading, kNoHeading, 0, route),
              PathFinder::kFound | PathFinder::kNearestOnly);
    EXPECT_LT(route.back().y, 200);
    ExpectWalkable(large, route, 0);
}

// Seeded random grids: whatever the search returns is a walkable, unbroken, non-reversing route.
TEST(PathFinder, RandomGridsGiveWalkableRoutes) {
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    static constexpr std::uint8_t kValues[] = {0, 0, 0, 0, 1, 5, 7, 20, 23, 130, 255, 255};
    for (int round = 0; round < 200; ++round) {
        BoundaryCells map;
        map.width = 2 + static_cast<int>(next(20));
        map.height = 2 + static_cast<int>(next(20));
        for (int i = 0; i < map.width * map.height; ++i) {
            map.cells.push_back(kValues[next(sizeof kValues)]);
        }
        const PathCell start{static_cast<int>(next(static_cast<unsigned>(map.width))),
                             static_cast<int>(next(static_cast<unsigned>(map.height)))};
        const PathCell goal{static_cast<int>(next(static_cast<unsigned>(map.width))),
                            static_cast<int>(next(static_cast<unsigned>(map.height)))};
        const float headings[] = {kNoHeading, 0.0f, 2.0f, 4.5f};
        std::vector<PathCell> route;
        const int bits = PathFinder::FindPath(map.cells.data(), start, goal, map.width, map.height,
                                              headings[next(4)], headings[next(4)], 0, route);
        SCOPED_TRACE(round);
        if ((bits & PathFinder::kFound) == 0) {
            EXPECT_TRUE(route.empty());
            continue;
        }
        EXPECT_EQ(route.front(), start);
        ExpectWalkable(map, route, (bits & PathFinder::kStartMoved) != 0 ? 1 : 0);
        if ((bits & PathFinder::kNearestOnly) == 0) {
            EXPECT_EQ(route.back(), goal);
        }
    }
}

} // namespace
