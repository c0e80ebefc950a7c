// Walker boundary maps from hostile bytes. The first byte picks the road:
//   0: BMP bytes through the decoder into a map, then queries and plans on it;
//   1: a grid through the path-finder, whose routes must be unbroken, never turn straight
//      back and never enter a blocked cell;
//   2: a saved map with its bytes changed, loaded back.
#include "app/actors/boundary_map.h"
#include "tests/support/persist_roundtrip.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr float kNoHeading = 2147483648.0f;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    // Past the end every read gives 0, so a short input still completes each run and does so the
    // same way every time.
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Goes a quarter of the range beyond each side: with range 100, byte 0 gives -25 and byte 255
    // gives 125, so points off the map are tried too.
    float Coordinate(float range) {
        return static_cast<float>(Byte()) / 255.0f * range * 1.5f - range * 0.25f;
    }
    // Bytes 0 to 31 give kNoHeading; the rest spread from -1.4 (byte 32) to 9.75 (byte 255).
    float Heading() {
        const std::uint8_t b = Byte();
        return b < 32 ? kNoHeading : static_cast<float>(b) * 0.05f - 3.0f;
    }
};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// All four rounds work on the same map, so the blocks and marks of one round are still there when
// the next one plans.
void QueryAndPlan(Collision& map, Reader& in) {
    const float range = 100.0f;
    for (int i = 0; i < 4; ++i) {
        const GVector3 a(in.Coordinate(range), 0.0f, in.Coordinate(range));
        const GVector3 b(in.Coordinate(range), 0.0f, in.Coordinate(range));
        (void)map.IsInRegion(a, 128 + in.Byte() % 127);
        (void)map.IsBlockedAround(a);
        (void)map.GetBoundValue(b);
        // Region values run from 128 to 254; 255 is not reached.
        map.BlockRegion(128 + in.Byte() % 127, 128 + in.Byte() % 127);
        map.BlockModel(in.Byte(), GBox{a, b});
        map.RebuildLocalMap();
        map.MarkActor({b, in.Heading(), static_cast<float>(in.Byte()) / 8.0f, (in.Byte() & 1) != 0},
                      in.Byte() % 4);
        std::vector<GVector3> path;
        const int bits = map.FindPath(in.Heading(), a, in.Heading(), b,
                                      static_cast<float>(in.Byte()) / 16.0f, path, in.Byte() & 1);
        // A plan that did not find a way must leave no points behind. A found plan with an empty
        // path is accepted.
        Require((bits & PathFinder::kFound) != 0 || path.empty());
        for (std::size_t p = 1; p < path.size(); ++p) {
            Require(std::isfinite(path[p].x) && std::isfinite(path[p].z));
        }
    }
}

void Bmp(Reader& in) {
    std::vector<std::uint8_t> grid;
    int width = 0;
    int height = 0;
    // The entry point refuses empty input, so size - 1 cannot wrap; it may be 0, which the decoder
    // must cope with.
    if (!Collision::DecodeBmp(in.data + 1, in.size - 1, grid, width, height)) {
        return;
    }
    // Checked before SetMap, because the grid is moved away there.
    Require(grid.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    Collision map;
    Require(map.SetMap(std::move(grid), GSize(width, height), {100.0f, 100.0f}, {0.0f, 0.0f}));
    // The queries start from the middle of the input, so the same bytes can serve as both image
    // and queries.
    Reader queries{in.data, in.size, in.size / 2};
    QueryAndPlan(map, queries);
}

void Grid(Reader& in) {
    const int width = 1 + in.Byte() % 48;
    const int height = 1 + in.Byte() % 48;
    // Both sides are at least 1, so the remainders are defined and both cells lie inside the grid,
    // though either may be blocked.
    const PathCell start{in.Byte() % width, in.Byte() % height};
    const PathCell goal{in.Byte() % width, in.Byte() % height};
    const float startHeading = in.Heading();
    const float goalHeading = in.Heading();
    const int radius = in.Byte() % 4;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(width * height));
    const std::size_t rest = in.size > in.at ? in.size - in.at : 0;
    // The remaining bytes repeat until the grid is full: with 10 left, cell 10 takes the first of
    // them again. With none left the grid is all zeros.
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i] = rest > 0 ? in.data[in.at + i % rest] : 0;
    }
    std::vector<PathCell> route;
    const int bits = PathFinder().FindPath(grid.data(), start, goal, width, height, startHeading,
                                           goalHeading, radius, route);
    // A finder kept from input to input, as a scene keeps one, finds the same route.
    static PathFinder kept;
    std::vector<PathCell> keptRoute;
    Require(kept.FindPath(grid.data(), start, goal, width, height, startHeading, goalHeading,
                          radius, keptRoute) == bits &&
            keptRoute == route);
    if ((bits & PathFinder::kFound) == 0) {
        Require(route.empty());
        return;
    }
    Require(!route.empty() && route.front() == start);
    // When the start was moved, route[0] is still the given start and the walk proper begins at
    // route[1]. The jump between them is not checked as a step.
    const std::size_t first = (bits & PathFinder::kStartMoved) != 0 ? 1 : 0;
    int previous = -1;
    for (std::size_t i = first; i < route.size(); ++i) {
        const PathCell c = route[i];
        Require(c.x >= 0 && c.y >= 0 && c.x < width && c.y < height);
        // A start that was not moved may stand in a blocked cell, so it is exempt; a moved start
        // must have landed on a free one.
        if (i > first || first == 1) {
            Require(grid[static_cast<std::size_t>(c.y * width + c.x)] != PathFinder::kBlocked);
        }
        if (i == first) {
            continue;
        }
        const int d = PathFinder::StepDirection(route[i - 1], c);
        // With a goal radius the route may end with a step into the given goal.
        if (radius > 0 && i + 1 == route.size() && d < 0) {
            continue;
        }
        Require(d >= 0);
        // Opposite directions are four apart among eight: after direction 6, direction 2 is
        // refused, since (6 + 4) % 8 is 2. Before the first step previous is -1 and nothing is
        // compared.
        Require(previous < 0 || d != (previous + 4) % 8);
        previous = d;
    }
}

void Saved(Reader& in) {
    Collision map;
    std::vector<std::uint8_t> grid(36, 0);
    grid[7] = 255;
    grid[8] = 130;
    map.SetMap(grid, GSize(6, 6), {60.0f, 60.0f}, {0.0f, 0.0f});
    map.BlockRegion(130, 131);
    std::string saved = PersistWrite(
        false, "Collision", [&](GPersistState& s) { Collision::PersistMembers(&map, s, 4); });
    // Bytes are taken in pairs, a position and a new value. A position is one byte, so changes
    // fall within the first 256 bytes of the save, and its length stays the same.
    for (std::size_t i = 1; i + 1 < in.size && !saved.empty(); i += 2) {
        saved[in.data[i] % saved.size()] = static_cast<char>(in.data[i + 1]);
    }
    Collision loaded;
    // Throwing is an accepted answer to a damaged save; a load that returns must have produced a
    // consistent map.
    try {
        PersistRead(saved, false, "Collision",
                    [&](GPersistState& s) { Collision::PersistMembers(&loaded, s, 4); });
    } catch (...) {
        return;
    }
    const GSize size = loaded.GetMapSize();
    // Both grids must hold one byte for each cell of the loaded size before the queries below work
    // on them.
    Require(loaded.GetBoundMap().size() ==
            static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    Require(loaded.GetLocalMap().size() == loaded.GetBoundMap().size());
    Reader queries{in.data, in.size, 1};
    QueryAndPlan(loaded, queries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20) {
        return 0;
    }
    Reader in{data, size, 1};
    // Byte 7, for example, picks Grid and byte 5 picks Saved. The reader starts at 1 to leave this
    // byte out.
    switch (data[0] % 3) {
    case 0:
        Bmp(in);
        break;
    case 1:
        Grid(in);
        break;
    default:
        Saved(in);
        break;
    }
    return 0;
}
