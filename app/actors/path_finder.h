#pragma once
// Best-first route search over an 8-connected grid of cost bytes, with a penalty for turning
// and an optional arrival direction. No state survives a call.
#include <cstdint>
#include <vector>

struct PathCell {
    int x = 0;
    int y = 0;
    bool operator==(const PathCell&) const = default;
};

class PathFinder {
public:
    // Result bits.
    static constexpr int kFound = 1;
    // The start lay on a blocked cell; the route's first cell is the given start.
    static constexpr int kStartMoved = 2;
    // The goal was not reached; the route ends at the explored cell nearest to it.
    static constexpr int kNearestOnly = 8;

    static constexpr std::uint8_t kNoDirection = 255;
    static constexpr std::uint8_t kBlocked = 255;
    static constexpr int kMaxExpansions = 35000;

    // The grid is width x height bytes, row by row. Headings are radians; 2^31 means none.
    // The out list is cleared and, when kFound is returned, holds the route from start to end.
    // When given, expansions receives the number of cells the search expanded.
    static int FindPath(const std::uint8_t* grid, PathCell start, PathCell goal, int width,
                        int height, float startHeading, float goalHeading, int radius,
                        std::vector<PathCell>& out, int* expansions = nullptr);

    static std::uint8_t HeadingToDirection(float heading);
    // The cost of entering a cell holding this byte.
    static int CellCost(std::uint8_t value);
    // The cell step of a direction 0..7 (y grows against world z).
    static PathCell Step(int direction);
    // The direction of a step between neighbours, or -1 when the cells are not neighbours.
    static int StepDirection(PathCell from, PathCell to);
};
