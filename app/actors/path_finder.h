#pragma once
// Best-first route search over an 8-connected grid of cost bytes, with a penalty for turning
// and an optional arrival direction. A finder keeps its cell records between searches, each
// stamped with the search that last touched it, so a search pays for the cells it touches and
// not for the whole grid; no result of one search reaches the next.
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
    int FindPath(const std::uint8_t* grid, PathCell start, PathCell goal, int width, int height,
                 float startHeading, float goalHeading, int radius, std::vector<PathCell>& out,
                 int* expansions = nullptr);

    static std::uint8_t HeadingToDirection(float heading);
    // The cost of entering a cell holding this byte.
    static int CellCost(std::uint8_t value);
    // What a search charges for a step into a cell holding this byte after turning by `turn`
    // eighths (-3..3) from the step before: the cell's cost, more the sharper the turn, rounded.
    // A diagonal step costs what a straight one does. A first step without a heading turns by 0.
    static int StepCost(std::uint8_t value, int turn);
    // The cell step of a direction 0..7 (y grows against world z).
    static PathCell Step(int direction);
    // The direction of a step between neighbours, or -1 when the cells are not neighbours.
    static int StepDirection(PathCell from, PathCell to);

    // What a search knows of a cell. A record whose stamp is not the running search's stands
    // for a cell the search has not reached yet.
    struct CellRecord {
        std::uint32_t search = 0;
        std::uint16_t cost = 65535;
        std::uint8_t flags = 0;
        std::uint8_t direction = kNoDirection;
        std::int32_t heapIndex = -1;
    };
    // An open cell's place in the heap (see the search).
    struct OpenEntry {
        std::int32_t f;
        std::int32_t slot;
        std::int32_t cell;
    };

private:
    // Kept between searches: as many records as the largest grid searched, and the open list's
    // storage.
    std::vector<CellRecord> mCells;
    std::vector<OpenEntry> mHeap;
    std::vector<std::int32_t> mSlotCells;
    std::uint32_t mSearch = 0;
};
