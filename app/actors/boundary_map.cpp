/*
 * Turns a grid of cell values into a map that walkers plan on, and converts between world points
 * and cells. One grid keeps the values as given. A second, working copy is derived from it by
 * RebuildLocalMap, which applies the blocked regions and models, and then takes the temporary
 * marks of MarkActor and OpenPoint. FindPath searches the working copy, so blocks and marks must
 * be in place before it runs. Blocking a region or model only records it and asks for a replan;
 * the cells change at the next rebuild.
 */
#include "app/actors/boundary_map.h"

#include "engine/core/ventrix.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

namespace {

void* CreateCollision() {
    return new Collision();
}

GRuntimeClass* const kCollisionBases[] = {G_RUNTIME_CLASS(DevSubject)};

// The highest value a footprint writes. OpenPoint gives it to a cell it opens, and ClosePoint
// knows the cell again by it, so the two depend on the same constant.
constexpr int kFootprintCore = 23;
constexpr int kFootprintRings = 7;
constexpr std::uint8_t kExpensive = 7;

// Floors a scaled coordinate; values far outside any map (and NaN) land well off it.
int FloorCell(float v) {
    // The negated test also catches NaN, which fails every comparison. Converting NaN or a float
    // beyond int range to int is undefined, and the limit of 1e9 leaves WorldToMap room to
    // subtract the result without overflow.
    if (!(v > -1.0e9f)) {
        return -1000000000;
    }
    if (v > 1.0e9f) {
        return 1000000000;
    }
    // Floor rather than truncation: -0.5 gives -1, off the map, where a plain cast would give cell
    // 0.
    return static_cast<int>(std::floor(v));
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void Remove(std::vector<int>& list, int value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

// Version 5 saves blocked models by name; older saves held their handles.
GRuntimeClass Collision::sRuntimeClass("Collision", Collision::kModelsByName, sizeof(Collision),
                                       500, &CreateCollision, &Collision::PersistMembers, nullptr,
                                       1, kCollisionBases, &DeleteInstance<Collision>);

Collision::Collision() {
    sRuntimeClass.AddInstance(this);
}

Collision::~Collision() {
    sRuntimeClass.RemoveInstance(this);
}

// Takes a new grid only when its size matches its cell count and the world extent is usable. A
// refused grid is logged and leaves the present map as it was. Blocked regions and models are kept
// and applied to the new grid.
bool Collision::SetMap(std::vector<std::uint8_t> grid, GSize size, GFloatPoint worldSize,
                       GFloatPoint worldOffset) {
    const bool sizeOk =
        size.cx >= 1 && size.cy >= 1 && size.cx <= kMaxMapSide && size.cy <= kMaxMapSide &&
        grid.size() == static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy);
    // A world size of 0 would make every scale infinite.
    const bool worldOk = std::isfinite(worldSize.x) && std::isfinite(worldSize.y) &&
                         worldSize.x > 0.0f && worldSize.y > 0.0f && std::isfinite(worldOffset.x) &&
                         std::isfinite(worldOffset.y);
    if (!sizeOk || !worldOk) {
        if (Ventrix* engine = GetEngine()) {
            engine->LogError("Walker boundary map of %d x %d cells over %g x %g units refused",
                             size.cx, size.cy, static_cast<double>(worldSize.x),
                             static_cast<double>(worldSize.y));
        }
        return false;
    }
    mMapSize = size;
    mWorldSize = worldSize;
    mBoundWorldOffset = worldOffset;
    mWorldToMapScale = {static_cast<float>(size.cx) / worldSize.x,
                        static_cast<float>(size.cy) / worldSize.y};
    // Half a cell in world units, which MapToWorld adds to get from a cell's corner to its centre.
    mSizeOfHalfSquare = {0.5f / mWorldToMapScale.x, 0.5f / mWorldToMapScale.y};
    mpBoundMap = std::move(grid);
    // The working copy must have its full size before the rebuild, which writes it by index.
    mpLocalBoundMap.assign(mpBoundMap.size(), 0);
    RebuildLocalMap();
    return true;
}

// Installs a grid of zeros, so that only recorded blocks stand in the way.
void Collision::SetFreeMap(GFloatPoint worldSize, GFloatPoint worldOffset) {
    const GSize size(kMissingMapSide, kMissingMapSide);
    std::vector<std::uint8_t> free(static_cast<std::size_t>(kMissingMapSide * kMissingMapSide), 0);
    if (!SetMap(std::move(free), size, worldSize, worldOffset)) {
        // Without a usable world size the free map covers one unit per cell.
        std::vector<std::uint8_t> fallback(
            static_cast<std::size_t>(kMissingMapSide * kMissingMapSide), 0);
        SetMap(std::move(fallback), size, {kMissingMapSide, kMissingMapSide}, {0.0f, 0.0f});
    }
}

// Rows run against z: row 0 holds the highest z. With 10 x 10 cells over 100 x 100 units and no
// offset, the point x 25, z 95 gives column 2 and cz 9, so row 0. The result may lie off the grid;
// callers check it with OnGrid or use the clamped form.
GPoint Collision::WorldToMap(const GVector3& p) const {
    const int cx = FloorCell((p.x + mBoundWorldOffset.x) * mWorldToMapScale.x);
    const int cz = FloorCell((p.z + mBoundWorldOffset.y) * mWorldToMapScale.y);
    return {cx, mMapSize.cy - 1 - cz};
}

GPoint Collision::WorldToMapClamped(const GVector3& p) const {
    const GPoint c = WorldToMap(p);
    return {std::clamp(c.x, 0, std::max(mMapSize.cx - 1, 0)),
            std::clamp(c.y, 0, std::max(mMapSize.cy - 1, 0))};
}

// The reverse of WorldToMap, giving the cell's centre at height 0. On 10 x 10 cells over 100 x 100
// units, cell (2, 0) starts at x 20, z 90 and comes back as 25, 95.
GVector3 Collision::MapToWorld(GPoint cell) const {
    if (!HasMap()) {
        return {};
    }
    float x = static_cast<float>(cell.x) * (mWorldSize.x / static_cast<float>(mMapSize.cx));
    float z = static_cast<float>(mMapSize.cy - cell.y - 1) *
              (mWorldSize.y / static_cast<float>(mMapSize.cy));
    // Keeps the corner inside the world for cells off the grid. Where cells are narrower than one
    // unit, it also pulls back the last ones.
    x = std::clamp(x, 0.0f, std::max(mWorldSize.x - 1.0f, 0.0f));
    z = std::clamp(z, 0.0f, std::max(mWorldSize.y - 1.0f, 0.0f));
    return {x - mBoundWorldOffset.x + mSizeOfHalfSquare.x, 0.0f,
            z - mBoundWorldOffset.y + mSizeOfHalfSquare.y};
}

void Collision::GetWorldBounds(GVector3& min, GVector3& max) const {
    min = MapToWorld({0, 0});
    max = MapToWorld({mMapSize.cx - 1, mMapSize.cy - 1});
    min.y = max.y = 0.0f;
}

void Collision::Replan() const {
    if (mReplan) {
        mReplan();
    }
}

// Records the cells under the model's box, replacing an earlier record of the same model. Corners
// off the map are pulled to its edge, so a box wholly outside still blocks edge cells.
void Collision::BlockModel(std::uint32_t model, const GBox& bounds) {
    if (!HasMap()) {
        return;
    }
    const GPoint a = WorldToMapClamped(bounds.pmin);
    const GPoint b = WorldToMapClamped(bounds.pmax);
    // The row flip swaps the order of the z corners, so the rectangle is sorted again here.
    modelBlock[model] =
        GRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    Replan();
}

// Asks for no replan, unlike BlockModel; the cells open at the next RebuildLocalMap.
void Collision::UnblockModel(std::uint32_t model) {
    modelBlock.erase(model);
}

// A boundary different from the region is linked to it and made expensive. BlockRegion(130, 131)
// blocks the 130 cells, gives the 131 cells the expensive value, and lets IsInRegion(130) accept
// both. Blocking a region twice adds no second entry but still asks for a replan.
void Collision::BlockRegion(int region, int boundary) {
    if (!Contains(mBlockedRegions, region)) {
        mBlockedRegions.push_back(region);
    }
    if (boundary != region) {
        mRegionAssoc[region] = boundary;
        if (!Contains(mExpensiveRegions, boundary)) {
            mExpensiveRegions.push_back(boundary);
        }
    }
    Replan();
}

void Collision::UnblockRegion(int region, int boundary) {
    Remove(mBlockedRegions, region);
    if (Contains(mExpensiveRegions, boundary)) {
        // What the boundary itself led to goes; the region keeps its boundary, so a script
        // waiting for the region to clear still waits for the cells round it.
        mRegionAssoc.erase(boundary);
        Remove(mExpensiveRegions, boundary);
    }
}

// Reads the grid as given, not the working copy, so the answer does not depend on whether the
// region is blocked at present. Values outside 128..254 and points off the map give false.
bool Collision::IsInRegion(const GVector3& p, int region) const {
    if (region < 128 || region > 254 || !HasMap()) {
        return false;
    }
    const GPoint c = WorldToMap(p);
    if (!OnGrid(c)) {
        return false;
    }
    const int value = mpBoundMap[Index(c)];
    // The region, then the region it is associated with, and so on down the chain. Only a
    // region value is followed: a boundary of plain cost cells (below 128) is no region, so
    // every cell of that cost elsewhere on the map does not count as inside. A chain that comes
    // back to a region already passed ends there (it would never end otherwise).
    std::bitset<256> passed;
    for (int at = region; at >= 128 && at <= 254 && !passed[std::size_t(at)];) {
        if (value == at) {
            return true;
        }
        passed[std::size_t(at)] = true;
        const auto assoc = mRegionAssoc.find(at);
        if (assoc == mRegionAssoc.end() || assoc->second == at) {
            break;
        }
        at = assoc->second;
    }
    return false;
}

// A point off the map reads the nearest edge cell; without a map everything reads as blocked.
std::uint8_t Collision::GetBoundValue(const GVector3& p) const {
    return HasMap() ? mpBoundMap[Index(WorldToMapClamped(p))] : PathFinder::kBlocked;
}

std::uint8_t Collision::GetLocalValue(const GVector3& p) const {
    return HasMap() ? mpLocalBoundMap[Index(WorldToMapClamped(p))] : PathFinder::kBlocked;
}

bool Collision::IsOnMap(const GVector3& p) const {
    return HasMap() && OnGrid(WorldToMap(p));
}

// The map test has to come with the value test, since GetLocalValue alone would answer for an edge
// cell when the point is outside.
bool Collision::IsWalkable(const GVector3& p) const {
    return IsOnMap(p) && GetLocalValue(p) != PathFinder::kBlocked;
}

// True only when the cell and all its neighbours are blocked. Neighbours off the grid are passed
// over, so they count as blocked.
bool Collision::IsBlockedAround(const GVector3& p) const {
    if (!IsOnMap(p)) {
        return true;
    }
    const GPoint c = WorldToMapClamped(p);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const GPoint n(c.x + dx, c.y + dy);
            if (OnGrid(n) && mpLocalBoundMap[Index(n)] != PathFinder::kBlocked) {
                return false;
            }
        }
    }
    return true;
}

bool Collision::IsSameCell(const GVector3& a, const GVector3& b) const {
    return WorldToMapClamped(a) == WorldToMapClamped(b);
}

// Builds the working copy afresh from the given grid, which wipes footprints and opened points.
// They have to be marked again after each rebuild.
void Collision::RebuildLocalMap() {
    std::array<bool, 256> blocked{};
    std::array<bool, 256> expensive{};
    for (int v : mBlockedRegions) {
        if (v >= 0 && v < 256) {
            blocked[static_cast<std::size_t>(v)] = true;
        }
    }
    for (int v : mExpensiveRegions) {
        if (v >= 0 && v < 256) {
            expensive[static_cast<std::size_t>(v)] = true;
        }
    }
    // 255 is blocked whatever the region list holds.
    blocked[255] = true;
    for (std::size_t i = 0; i < mpBoundMap.size(); ++i) {
        const std::uint8_t v = mpBoundMap[i];
        // The order of the tests matters: a value in both lists is blocked, not expensive. A
        // region value in neither list costs nothing to cross, while values below 128 stay as
        // their own cost.
        mpLocalBoundMap[i] = blocked[v]     ? PathFinder::kBlocked
                             : expensive[v] ? kExpensive
                             : v >= 128     ? 0
                                            : v;
    }
    // The rectangles are in cells of the map in use when the model was blocked, so they are
    // clipped to the present size before cells are written by index.
    for (const auto& [model, r] : modelBlock) {
        const int left = std::max(r.left, 0);
        const int top = std::max(r.top, 0);
        const int right = std::min(r.right, mMapSize.cx - 1);
        const int bottom = std::min(r.bottom, mMapSize.cy - 1);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                mpLocalBoundMap[Index({x, y})] = PathFinder::kBlocked;
            }
        }
        // A border one cell wide, corners included, is made expensive so that routes prefer some
        // distance from the model. Raise drops the cells that fall off the grid.
        for (int x = left - 1; x <= right + 1; ++x) {
            Raise({x, top - 1}, kExpensive);
            Raise({x, bottom + 1}, kExpensive);
        }
        for (int y = top; y <= bottom; ++y) {
            Raise({left - 1, y}, kExpensive);
            Raise({right + 1, y}, kExpensive);
        }
    }
}

// Writes the value only where it costs more than what is there. Overlapping marks therefore keep
// the costlier one, whatever order they are made in. Costs are compared through CellCost, not by
// the raw values.
void Collision::Raise(GPoint c, int value) {
    if (!OnGrid(c)) {
        return;
    }
    const auto v = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    std::uint8_t& cell = mpLocalBoundMap[Index(c)];
    if (PathFinder::CellCost(v) > PathFinder::CellCost(cell)) {
        cell = v;
    }
}

// The radius in cells, rounded and held to 1..64. At 10 units a cell, a radius of 18 gives 1.8 +
// 0.5 = 2.3, so 2. The negated test sends NaN to 1 as well.
int Collision::ActorRadiusInCells(float collisionRadius) const {
    const float cells = (mWorldToMapScale.x + mWorldToMapScale.y) / 2.0f * collisionRadius + 0.5f;
    if (!(cells >= 1.0f)) {
        return 1;
    }
    return cells > 64.0f ? 64 : static_cast<int>(cells);
}

// Marks rings round a cell: the first coreRings at the full value, each later one lower by 1. With
// coreRings 2, rings 0 and 1 get 23 and rings 2 to 6 get 22 down to 18.
void Collision::MarkRings(GPoint centre, int coreRings) {
    int value = kFootprintCore;
    for (int k = 0; k < kFootprintRings; ++k) {
        if (k >= coreRings) {
            --value;
        }
        const int x = centre.x;
        const int y = centre.y;
        if (k == 0) {
            Raise(centre, value);
            continue;
        }
        // Each ring has three cells on each of its four sides, at distance k. Ring 1 is thus the
        // eight neighbours.
        for (int d = -1; d <= 1; ++d) {
            Raise({x + d, y + k}, value);
            Raise({x + d, y - k}, value);
            Raise({x + k, y + d}, value);
            Raise({x - k, y + d}, value);
        }
        // The slanting corners that join the sides. For k = 4 they are the cells 2 across and 3
        // up, and 3 across and 2 up, mirrored into all four quarters. Rings 1 and 2 have none.
        for (int i = 2; i <= k - 1; ++i) {
            Raise({x + i, y + k - i + 1}, value);
            Raise({x + i, y + i - k - 1}, value);
            Raise({x - i, y + k - i + 1}, value);
            Raise({x - i, y + i - k - 1}, value);
        }
    }
}

void Collision::MarkActor(const WalkerFootprint& walker, int extraRings) {
    if (!HasMap()) {
        return;
    }
    const int core =
        std::clamp(extraRings, 0, kFootprintRings) + ActorRadiusInCells(walker.collisionRadius);
    const GPoint centre = WorldToMapClamped(walker.position);
    MarkRings(centre, core);
    // A moving walker also marks the place one collision radius ahead, so that others plan round
    // where it is going. Heading 0 points along +z. Nothing more is marked when that place falls
    // in the same cell.
    if (walker.moving) {
        const GVector3 ahead(walker.position.x + std::sin(walker.heading) * walker.collisionRadius,
                             walker.position.y,
                             walker.position.z + std::cos(walker.heading) * walker.collisionRadius);
        const GPoint aheadCell = WorldToMapClamped(ahead);
        if (!(aheadCell == centre)) {
            MarkRings(aheadCell, core);
        }
    }
}

// Makes a blocked cell passable at a high cost, so that a route can start or end there. Cells that
// are not blocked keep their value.
void Collision::OpenPoint(const GVector3& p) {
    if (HasMap()) {
        std::uint8_t& cell = mpLocalBoundMap[Index(WorldToMapClamped(p))];
        if (cell == PathFinder::kBlocked) {
            cell = kFootprintCore;
        }
    }
}

// Undoes OpenPoint for the same point. The value is the only sign of an opened cell, so this
// belongs before any rebuild.
void Collision::ClosePoint(const GVector3& p) {
    if (HasMap()) {
        std::uint8_t& cell = mpLocalBoundMap[Index(WorldToMapClamped(p))];
        if (cell == kFootprintCore) {
            cell = PathFinder::kBlocked;
        }
    }
}

// Gives a route as world points beginning with the exact start, and returns the finder's flags,
// with kOffMap added when the destination lies off the map. Without kFound in the result the path
// is empty.
int Collision::FindPath(float startHeading, const GVector3& start, float goalHeading,
                        const GVector3& destination, float goalRadius, std::vector<GVector3>& path,
                        bool userWalk) {
    path.clear();
    if (!HasMap()) {
        return 0;
    }
    const GPoint startCell = WorldToMapClamped(start);
    const GPoint goalCell = WorldToMapClamped(destination);
    GVector3 target = destination;
    int offMap = 0;
    // A destination off the map is replaced by the centre of the nearest edge cell, keeping its
    // own height.
    if (!OnGrid(WorldToMap(destination))) {
        target = MapToWorld(goalCell);
        target.y = destination.y;
        offMap = kOffMap;
    }
    // Within one cell there is nothing to search: the actor goes straight to the target.
    if (startCell == goalCell) {
        path = {start, target};
        return PathFinder::kFound | offMap;
    }
    int radius = 0;
    // The goal radius in cells, rounded, less one for the goal cell itself. At 10 units a cell, 30
    // units give 3.5, then 3, then 2. Anything under 1.5 cells gives 0, and the cap keeps the
    // conversion within int range.
    const float radiusCells = (mWorldToMapScale.x + mWorldToMapScale.y) / 2.0f * goalRadius + 0.5f;
    if (radiusCells >= 1.0f) {
        radius = radiusCells > 1.0e6f ? 1000000 : static_cast<int>(radiusCells) - 1;
    }

    std::vector<PathCell> cells;
    const int found = mFinder.FindPath(mpLocalBoundMap.data(), {startCell.x, startCell.y},
                                       {goalCell.x, goalCell.y}, mMapSize.cx, mMapSize.cy,
                                       startHeading, goalHeading, radius, cells);
    if ((found & PathFinder::kFound) == 0) {
        return offMap;
    }
    // Only shapes the points built below. Cells trimmed from a user's walk set kOffMap here but
    // not in the returned flags.
    int shape = found | offMap;
    // A click into an expensive area stops before it.
    if (userWalk && cells.size() >= 2) {
        // Compares costs, so any cell that costs as much as an expensive one is trimmed too. If
        // fewer than two cells remain, the path holds the start alone.
        const int expensiveCost = PathFinder::CellCost(kExpensive);
        while (!cells.empty() &&
               PathFinder::CellCost(mpLocalBoundMap[Index({cells.back().x, cells.back().y})]) ==
                   expensiveCost) {
            cells.pop_back();
            shape |= kOffMap;
        }
    }
    const bool toDestination = (shape & (kOffMap | PathFinder::kNearestOnly)) == 0;
    path.push_back(start);
    if (cells.size() >= 2) {
        // The route's first cell is normally the one the actor stands in, and the exact start
        // replaces it. With kStartMoved it is kept as a point to walk to. A route of 5 cells that
        // reaches its goal becomes the start, the centres of cells 1 to 3 and the target.
        const std::size_t first = (shape & PathFinder::kStartMoved) != 0 ? 0 : 1;
        // A path that goes on to the destination leaves the route's last cell to it: the
        // destination lies in or near that cell. A route that falls short ends on its last
        // cell, the nearest the map lets the actor go.
        const std::size_t end = toDestination ? cells.size() - 1 : cells.size();
        for (std::size_t i = first; i < end; ++i) {
            GVector3 centre = MapToWorld({cells[i].x, cells[i].y});
            // Cell centres come back at height 0, so the points between take the height of the
            // start.
            centre.y = start.y;
            path.push_back(centre);
        }
    }
    if (toDestination) {
        path.push_back(target);
    }
    return found | offMap;
}
