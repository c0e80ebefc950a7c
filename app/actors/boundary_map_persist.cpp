// What a save keeps of a walker boundary map: both grids, their geometry and what scripts
// have blocked.
#include "app/actors/boundary_map.h"

#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/value_persist.h"

#include <cmath>
#include <map>

namespace {

bool PersistGrid(GPersistState& s, const char* name, std::vector<std::uint8_t>& grid,
                 std::size_t cells) {
    if (!s.IsSaving()) {
        grid.assign(cells, 0);
    }
    return cells == 0 || s.PersistBytes(name, grid.data(), static_cast<int>(cells));
}

// A blocked model's key: its model by name, as every model in a save goes, since a load may give
// the model another handle.
struct BlockedModel {
    std::uint32_t handle = 0;
    bool operator<(const BlockedModel& other) const { return handle < other.handle; }
    bool Persist(GPersistState& s, const char* name) {
        const bool ok = s.PersistModelAsText(name, handle);
        // A model that is not found again is dropped below; the map itself stays good.
        return ok || handle == 0;
    }
};

bool PersistModelBlocks(GPersistState& s, std::map<std::uint32_t, GRect>& blocks, int version) {
    // The older form, raw handles, is read (and written) only for a save of that version.
    if (version < Collision::kModelsByName) {
        return PersistMap(s, "modelBlock", blocks);
    }
    std::map<BlockedModel, GRect> named;
    for (const auto& [handle, rect] : blocks) {
        named.emplace(BlockedModel{handle}, rect);
    }
    bool ok = PersistMap(s, "modelBlock", named);
    if (!s.IsSaving()) {
        // A model the load cannot find again blocks nothing that a script could free.
        blocks.clear();
        for (const auto& [model, rect] : named) {
            if (model.handle != 0) {
                blocks[model.handle] = rect;
            }
        }
    }
    return ok;
}

} // namespace

bool Collision::PersistMembers(void* object, GPersistState& s, int version) {
    auto* map = static_cast<Collision*>(object);
    // Size and grids reach the object together, so a read that stops half-way never leaves
    // a size that its grids do not have.
    GSize size = map->mMapSize;
    bool ok = PersistSize(s, "mMapSize", size, GSize());
    ok = PersistFloatPoint(s, "mWorldSize", map->mWorldSize, GFloatPoint()) && ok;
    ok = PersistFloatPoint(s, "mBoundWorldOffset", map->mBoundWorldOffset, GFloatPoint()) && ok;
    ok = PersistFloatPoint(s, "mSizeOfHalfSquare", map->mSizeOfHalfSquare, GFloatPoint()) && ok;
    // The grids are allocated from the size before their bytes are read; a size no map can
    // have reads no bytes and leaves the map empty.
    const bool sizeOk =
        size.cx >= 1 && size.cy >= 1 && size.cx <= kMaxMapSide && size.cy <= kMaxMapSide;
    const std::size_t cells =
        sizeOk ? static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy) : 0;
    std::vector<std::uint8_t> bound = map->mpBoundMap;
    std::vector<std::uint8_t> local = map->mpLocalBoundMap;
    if (s.IsSaving() && (bound.size() != cells || local.size() != cells)) {
        bound.assign(cells, 0);
        local.assign(cells, 0);
    }
    ok = PersistGrid(s, "mpBoundMap", bound, cells) && ok;
    ok = PersistGrid(s, "mpLocalBoundMap", local, cells) && ok;
    ok = PersistFloatPoint(s, "mWorldToMapScale", map->mWorldToMapScale, GFloatPoint()) && ok;
    ok = PersistSequence(s, "mBlockedRegions", map->mBlockedRegions) && ok;
    ok = PersistSequence(s, "mExpensiveRegions", map->mExpensiveRegions) && ok;
    ok = PersistMap(s, "mRegionAssoc", map->mRegionAssoc) && ok;
    ok = PersistModelBlocks(s, map->modelBlock, version) && ok;
    if (s.IsSaving()) {
        return ok;
    }
    const bool worldOk = std::isfinite(map->mWorldSize.x) && std::isfinite(map->mWorldSize.y) &&
                         map->mWorldSize.x > 0.0f && map->mWorldSize.y > 0.0f &&
                         std::isfinite(map->mBoundWorldOffset.x) &&
                         std::isfinite(map->mBoundWorldOffset.y);
    if (!sizeOk || !worldOk || !ok) {
        map->mMapSize = GSize();
        map->mpBoundMap.clear();
        map->mpLocalBoundMap.clear();
        return false;
    }
    map->mMapSize = size;
    map->mpBoundMap = std::move(bound);
    map->mpLocalBoundMap = std::move(local);
    // The scales follow from the sizes; a save cannot make them disagree.
    map->mWorldToMapScale = {static_cast<float>(size.cx) / map->mWorldSize.x,
                             static_cast<float>(size.cy) / map->mWorldSize.y};
    map->mSizeOfHalfSquare = {0.5f / map->mWorldToMapScale.x, 0.5f / map->mWorldToMapScale.y};
    return true;
}
