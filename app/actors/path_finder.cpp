#include "app/actors/path_finder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

constexpr std::array<int, 8> kStepX = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<int, 8> kStepY = {1, 1, 0, -1, -1, -1, 0, 1};

// Turning away from the way a cell was entered costs more the sharper the turn; turning
// back is never tried, so a route never doubles back on itself.
constexpr std::array<int, 7> kTurns = {0, 1, -1, 2, -2, 3, -3};
constexpr std::array<float, 7> kTurnCost = {1.0f, 1.414f, 1.414f, 2.5f, 2.5f, 5.0f, 5.0f};

constexpr std::uint8_t kClosed = 0x10;
constexpr std::uint8_t kOpen = 0x20;
constexpr float kUnsetHeading = 2147483648.0f;

using CellRecord = PathFinder::CellRecord;
// An open cell's place in the heap. The open list behaves as an array in which the cheapest
// entry is taken (the earliest among equals) and the last entry fills the gap it leaves; the
// slot is the entry's place in that array, so the heap, ordered by estimate and then slot,
// takes exactly the cell such an array scan would take, and routes keep their shape.
using OpenEntry = PathFinder::OpenEntry;

bool Before(const OpenEntry& a, const OpenEntry& b) {
    return a.f < b.f || (a.f == b.f && a.slot < b.slot);
}

int Distance2(PathCell a, PathCell b) {
    const long long dx = a.x - b.x;
    const long long dy = a.y - b.y;
    const long long d = dx * dx + dy * dy;
    return d > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                               : static_cast<int>(d);
}

class Search {
public:
    // The records are the finder's, at least width x height of them, and `search` is a stamp
    // that no record carries (a record with another stamp is unreached in this search); the
    // open list's storage comes in empty.
    Search(const std::uint8_t* grid, int width, int height, PathCell goal, int radius,
           std::uint32_t search, std::vector<CellRecord>& cells, std::vector<OpenEntry>& heap,
           std::vector<std::int32_t>& slotCells)
        : mGrid(grid), mWidth(width), mHeight(height), mGoal(goal), mRadius(radius),
          mSearch(search), mCells(cells.data()), mHeap(heap), mSlotCells(slotCells) {}

    bool OnGrid(PathCell c) const { return c.x >= 0 && c.y >= 0 && c.x < mWidth && c.y < mHeight; }
    std::uint8_t Byte(PathCell c) const { return mGrid[Index(c)]; }
    // The record of a cell this search has reached.
    CellRecord& Reached(PathCell c) { return mCells[Index(c)]; }
    // A record another search left stands for a cell this one has not reached.
    CellRecord& Record(PathCell c) {
        CellRecord& record = mCells[Index(c)];
        if (record.search != mSearch) {
            record = CellRecord{};
            record.search = mSearch;
        }
        return record;
    }

    int Heuristic(PathCell c) const {
        const int dx = std::abs(c.x - mGoal.x);
        const int dy = std::abs(c.y - mGoal.y);
        const int octile = std::abs(dx - dy) +
                           static_cast<int>(static_cast<float>(std::min(dx, dy)) * 1.414f + 0.5f);
        return octile > mRadius ? (octile - mRadius) * 7 : 0;
    }

    // The rounded cost of entering each byte value, one row per turn multiplier.
    using CostRow = std::array<int, 256>;
    static const std::array<CostRow, 7>& TurnCosts() {
        static const std::array<CostRow, 7> table = [] {
            std::array<CostRow, 7> rows{};
            for (std::size_t turn = 0; turn < rows.size(); ++turn) {
                for (int v = 0; v < 256; ++v) {
                    rows[turn][static_cast<std::size_t>(v)] =
                        PathFinder::StepCost(static_cast<std::uint8_t>(v), kTurns[turn]);
                }
            }
            return rows;
        }();
        return table;
    }

    void Expand(PathCell c, int direction, const CostRow& costs) {
        const PathCell n{c.x + kStepX[direction], c.y + kStepY[direction]};
        if (!OnGrid(n) || Byte(n) == PathFinder::kBlocked) {
            return;
        }
        CellRecord& next = Record(n);
        if ((next.flags & kClosed) != 0) {
            return;
        }
        const int g = Reached(c).cost + costs[Byte(n)];
        if (g >= next.cost) {
            return;
        }
        next.cost = static_cast<std::uint16_t>(std::min(g, 65535));
        next.direction = static_cast<std::uint8_t>(direction);
        const int f = g + Heuristic(n);
        if ((next.flags & kOpen) != 0) {
            // A cheaper way in lowers the estimate: the entry can only rise towards the top.
            const auto at = static_cast<std::size_t>(next.heapIndex);
            mHeap[at].f = f;
            SiftUp(at);
            return;
        }
        next.flags |= kOpen;
        Push(n, f);
    }

    void Push(PathCell c, int f) {
        const auto cell = static_cast<std::int32_t>(Index(c));
        const auto slot = static_cast<std::int32_t>(mSlotCells.size());
        mSlotCells.push_back(cell);
        mHeap.push_back({f, slot, cell});
        SiftUp(mHeap.size() - 1);
    }

    bool PopBest(PathCell& out) {
        if (mHeap.empty()) {
            return false;
        }
        const OpenEntry top = mHeap.front();
        CellRecord& record = mCells[static_cast<std::size_t>(top.cell)];
        record.flags = static_cast<std::uint8_t>((record.flags & ~kOpen) | kClosed);
        record.heapIndex = -1;
        const OpenEntry last = mHeap.back();
        mHeap.pop_back();
        if (!mHeap.empty()) {
            Place(0, last);
            SiftDown(0);
        }
        // The entry in the last slot moves into the taken entry's slot, which lifts it among
        // the entries of equal estimate.
        const auto lastSlot = static_cast<std::int32_t>(mSlotCells.size() - 1);
        if (top.slot != lastSlot) {
            const std::int32_t moved = mSlotCells.back();
            mSlotCells[static_cast<std::size_t>(top.slot)] = moved;
            const auto at =
                static_cast<std::size_t>(mCells[static_cast<std::size_t>(moved)].heapIndex);
            mHeap[at].slot = top.slot;
            SiftUp(at);
        }
        mSlotCells.pop_back();
        out = {top.cell % mWidth, top.cell / mWidth};
        return true;
    }

    // Walks the predecessors back to the start; a chain can never be longer than the grid.
    void AppendPredecessors(PathCell c, PathCell start, std::vector<PathCell>& backwards) {
        std::size_t guard = static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
        while (!(c == start) && guard-- > 0) {
            const std::uint8_t direction = Reached(c).direction;
            if (direction >= 8) {
                break;
            }
            c = {c.x - kStepX[direction], c.y - kStepY[direction]};
            if (!OnGrid(c)) {
                break;
            }
            backwards.push_back(c);
        }
    }

private:
    std::size_t Index(PathCell c) const {
        return static_cast<std::size_t>(c.y) * static_cast<std::size_t>(mWidth) +
               static_cast<std::size_t>(c.x);
    }

    const std::uint8_t* mGrid;
    int mWidth;
    int mHeight;
    PathCell mGoal;
    int mRadius;
    std::uint32_t mSearch;
    void Place(std::size_t at, const OpenEntry& entry) {
        mHeap[at] = entry;
        mCells[static_cast<std::size_t>(entry.cell)].heapIndex = static_cast<std::int32_t>(at);
    }

    void SiftUp(std::size_t at) {
        const OpenEntry entry = mHeap[at];
        while (at > 0) {
            const std::size_t parent = (at - 1) / 2;
            if (!Before(entry, mHeap[parent])) {
                break;
            }
            Place(at, mHeap[parent]);
            at = parent;
        }
        Place(at, entry);
    }

    void SiftDown(std::size_t at) {
        const OpenEntry entry = mHeap[at];
        const std::size_t size = mHeap.size();
        for (;;) {
            std::size_t child = 2 * at + 1;
            if (child >= size) {
                break;
            }
            if (child + 1 < size && Before(mHeap[child + 1], mHeap[child])) {
                ++child;
            }
            if (!Before(mHeap[child], entry)) {
                break;
            }
            Place(at, mHeap[child]);
            at = child;
        }
        Place(at, entry);
    }

    // The records' storage, which keeps its size through a search.
    CellRecord* mCells;
    std::vector<OpenEntry>& mHeap;
    // The cell held by each slot of the open list's array order.
    std::vector<std::int32_t>& mSlotCells;
};

} // namespace

std::uint8_t PathFinder::HeadingToDirection(float heading) {
    if (heading == kUnsetHeading || !std::isfinite(heading)) {
        return kNoDirection;
    }
    constexpr float kTwoPi = 6.2831855f;
    float h = std::fmod(heading, kTwoPi);
    if (h < 0.0f) {
        h += kTwoPi;
    }
    static constexpr std::array<float, 8> kBounds = {0.3926991f, 1.1780972f, 1.9634954f,
                                                     2.7488935f, 3.5342917f, 4.3196898f,
                                                     5.105088f,  5.8904862f};
    static constexpr std::array<std::uint8_t, 9> kDirections = {4, 3, 2, 1, 0, 7, 6, 5, 4};
    std::size_t sector = 0;
    while (sector < kBounds.size() && h >= kBounds[sector]) {
        ++sector;
    }
    return kDirections[sector];
}

int PathFinder::CellCost(std::uint8_t value) {
    static constexpr std::array<int, 7> kGraded = {7, 9, 12, 16, 24, 50, 100};
    if (value >= 128) {
        return 255;
    }
    if (value < 7) {
        return kGraded[value];
    }
    if (value >= 16 && value < 23) {
        return kGraded[value - 16];
    }
    return 254;
}

int PathFinder::StepCost(std::uint8_t value, int turn) {
    const auto row = std::find(kTurns.begin(), kTurns.end(), turn);
    const float multiplier = row != kTurns.end()
                                 ? kTurnCost[static_cast<std::size_t>(row - kTurns.begin())]
                                 : kTurnCost.back();
    return static_cast<int>(static_cast<float>(CellCost(value)) * multiplier + 0.5f);
}

PathCell PathFinder::Step(int direction) {
    const int d = ((direction % 8) + 8) % 8;
    return {kStepX[d], kStepY[d]};
}

int PathFinder::StepDirection(PathCell from, PathCell to) {
    for (int d = 0; d < 8; ++d) {
        if (from.x + kStepX[d] == to.x && from.y + kStepY[d] == to.y) {
            return d;
        }
    }
    return -1;
}

int PathFinder::FindPath(const std::uint8_t* grid, PathCell start, PathCell goal, int width,
                         int height, float startHeading, float goalHeading, int radius,
                         std::vector<PathCell>& out, int* expansions) {
    out.clear();
    if (expansions != nullptr) {
        *expansions = 0;
    }
    // Open-list entries keep cells in 16 bits.
    if (grid == nullptr || width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        return 0;
    }
    struct {
        const std::uint8_t* grid;
        int width;
        int height;
        bool OnGrid(PathCell c) const {
            return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height;
        }
        std::uint8_t Byte(PathCell c) const {
            return grid[static_cast<std::size_t>(c.y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(c.x)];
        }
    } search{grid, width, height};
    if (!search.OnGrid(start)) {
        return 0;
    }
    const std::uint8_t startDirection = HeadingToDirection(startHeading);
    const std::uint8_t goalDirection = HeadingToDirection(goalHeading);
    radius = std::max(radius, 0);
    int flags = 0;

    // A walker standing on a blocked cell starts from the first free cell on the straight
    // line towards the goal.
    const PathCell givenStart = start;
    if (search.Byte(start) == kBlocked) {
        float t = 1.0f;
        for (int probe = 0; probe < 20; ++probe, t -= 0.05f) {
            const PathCell p{static_cast<int>(static_cast<float>(goal.x) +
                                              t * static_cast<float>(start.x - goal.x) + 0.5f),
                             static_cast<int>(static_cast<float>(goal.y) +
                                              t * static_cast<float>(start.y - goal.y) + 0.5f)};
            if (!search.OnGrid(p)) {
                break;
            }
            if (search.Byte(p) < kBlocked) {
                start = p;
                flags |= kStartMoved;
                break;
            }
        }
    }

    // An arrival direction makes the search aim for the cell behind the goal, so the last
    // step comes in along that direction.
    const PathCell givenGoal = goal;
    bool goalMoved = false;
    if (goalDirection != kNoDirection && Distance2(start, goal) >= 9) {
        const int back = (goalDirection + 4) % 8;
        for (int stepBack = 0; stepBack < 2; ++stepBack) {
            const PathCell n{goal.x + kStepX[back], goal.y + kStepY[back]};
            if (!search.OnGrid(n) || !search.OnGrid(goal) || search.Byte(n) == kBlocked ||
                search.Byte(goal) == kBlocked || search.Byte(goal) < search.Byte(n)) {
                break;
            }
            goal = n;
            goalMoved = true;
        }
    }
    if (start == goal) {
        return 0;
    }

    // Records are made once for the largest grid searched. A new stamp makes every record
    // stale at once; when the stamps run out they start again from records all cleared.
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (mCells.size() < cells) {
        mCells.resize(cells);
    }
    if (++mSearch == 0) {
        std::fill(mCells.begin(), mCells.end(), CellRecord{});
        mSearch = 1;
    }
    mHeap.clear();
    mSlotCells.clear();
    Search run(grid, width, height, goal, radius, mSearch, mCells, mHeap, mSlotCells);
    run.Record(start).cost = 0;
    if (startDirection == kNoDirection) {
        for (int d = 0; d < 8; ++d) {
            run.Expand(start, d, Search::TurnCosts()[0]);
        }
    } else {
        run.Record(start).direction = startDirection;
        run.Record(start).flags |= kOpen;
        run.Push(start, run.Heuristic(start));
    }

    const int r2 = radius > 46340 ? std::numeric_limits<int>::max() : radius * radius;
    int best = std::numeric_limits<int>::max();
    bool haveNearest = false;
    bool finished = false;
    PathCell nearest;
    PathCell c;
    const auto& turnCosts = Search::TurnCosts();
    int expanded = 0;
    for (; expanded < kMaxExpansions && run.PopBest(c); ++expanded) {
        if ((goalMoved && Distance2(c, givenGoal) <= r2) || Distance2(c, goal) <= r2) {
            finished = true;
            break;
        }
        const int e = Distance2(c, goal);
        if (e < best) {
            best = e;
            nearest = c;
            haveNearest = true;
        }
        const int direction = run.Reached(c).direction;
        for (std::size_t turn = 0; turn < kTurns.size(); ++turn) {
            run.Expand(c, (direction + kTurns[turn] + 8) % 8, turnCosts[turn]);
        }
    }
    if (expansions != nullptr) {
        *expansions = expanded;
    }
    if (!finished) {
        if (!haveNearest) {
            return flags;
        }
        c = nearest;
        flags |= kNearestOnly;
    }

    flags |= kFound;
    std::vector<PathCell> backwards;
    // The route closes with the cells between the search's goal and the given goal, so the
    // last steps come in along the arrival direction. They are added only when the search
    // ended on that line: a route to a nearer cell must not jump into a goal it did not reach.
    if (goalMoved && finished) {
        const PathCell back = Step(goalDirection + 4);
        std::vector<PathCell> arrival;
        for (PathCell a = givenGoal; !(a == goal); a = {a.x + back.x, a.y + back.y}) {
            arrival.push_back(a);
        }
        arrival.push_back(goal);
        for (std::size_t i = 0; i < arrival.size(); ++i) {
            if (arrival[i] == c) {
                backwards.assign(arrival.begin(), arrival.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    // The reached cell stays in the route, also when it is the goal itself.
    backwards.push_back(c);
    run.AppendPredecessors(c, start, backwards);
    if ((flags & kStartMoved) != 0) {
        backwards.push_back(givenStart);
    }
    // A search that passed through the arrival cells on its way to the cell behind the goal
    // would visit them twice, turning straight back; the route goes on from the first visit.
    std::unordered_map<std::size_t, std::size_t> seen;
    for (auto cell = backwards.rbegin(); cell != backwards.rend(); ++cell) {
        const std::size_t key =
            static_cast<std::size_t>(cell->y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(cell->x);
        const auto earlier = seen.find(key);
        if (earlier == seen.end()) {
            seen.emplace(key, out.size());
            out.push_back(*cell);
            continue;
        }
        for (std::size_t i = earlier->second + 1; i < out.size(); ++i) {
            seen.erase(static_cast<std::size_t>(out[i].y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(out[i].x));
        }
        out.resize(earlier->second + 1);
    }
    return flags;
}
