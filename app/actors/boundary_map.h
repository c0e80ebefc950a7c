#pragma once
// The walker boundary map of one scene: a grid of bytes over the floor plane (world x and z)
// saying where actors may walk, what costs more, which cells belong to numbered regions and
// what scripts have blocked. The bound map is kept as loaded; the local map is rebuilt from it
// before every plan, with blocked regions, blocked models and other walkers written in.
#include "app/actors/path_finder.h"
#include "engine/core/float_point.h"
#include "engine/core/observer.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class GPersistState;

// What the map needs to know of a walker to keep others off it.
struct WalkerFootprint {
    GVector3 position;
    float heading = 0.0f;
    float collisionRadius = 0.0f;
    // Walking or turning: the cell one radius ahead is covered too.
    bool moving = false;
};

class Collision : public DevSubject {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kMaxMapSide = 4096;
    static constexpr int kMissingMapSide = 128;
    // Result bit of FindPath beside the path-finder's: the destination lay off the map.
    static constexpr int kOffMap = 4;

    Collision();
    ~Collision() override;
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    // Reads "<name>.bmp" through the file manager. A missing file is logged and gives a free
    // 128 x 128 map; a malformed one raises the engine error. False when no map was set.
    bool LoadBoundaryMap(const std::string& name, GFloatPoint worldSize, GFloatPoint worldOffset);
    // Decodes an 8-bit (palette indices) or 24-bit (pure white free) BMP; false when the bytes
    // are not such a file or do not hold what the headers promise.
    static bool DecodeBmp(const void* data, std::size_t size, std::vector<std::uint8_t>& grid,
                          int& width, int& height);
    // Adopts a grid of width x height bytes, row 0 first. Refuses sizes outside 1..4096 and
    // world sizes that are not positive.
    bool SetMap(std::vector<std::uint8_t> grid, GSize size, GFloatPoint worldSize,
                GFloatPoint worldOffset);
    bool HasMap() const { return mMapSize.cx > 0 && mMapSize.cy > 0; }

    GPoint WorldToMap(const GVector3& p) const;
    GPoint WorldToMapClamped(const GVector3& p) const;
    GVector3 MapToWorld(GPoint cell) const;
    void GetWorldBounds(GVector3& min, GVector3& max) const;

    // Blocking a model or a region makes every walker re-plan through this hook.
    void SetReplanHook(std::function<void()> hook) { mReplan = std::move(hook); }
    void BlockModel(std::uint32_t model, const GBox& bounds);
    void UnblockModel(std::uint32_t model);
    void BlockRegion(int region, int boundary);
    void UnblockRegion(int region, int boundary);

    bool IsInRegion(const GVector3& p, int region) const;
    std::uint8_t GetBoundValue(const GVector3& p) const;
    std::uint8_t GetLocalValue(const GVector3& p) const;
    bool IsOnMap(const GVector3& p) const;
    bool IsWalkable(const GVector3& p) const;
    bool IsBlockedAround(const GVector3& p) const;
    bool IsSameCell(const GVector3& a, const GVector3& b) const;

    void RebuildLocalMap();
    void MarkActor(const WalkerFootprint& walker, int extraRings);
    // A blocked cell at the point becomes passable (23) for one plan; ClosePoint undoes it.
    void OpenPoint(const GVector3& p);
    void ClosePoint(const GVector3& p);
    int ActorRadiusInCells(float collisionRadius) const;

    // Plans from start to destination on the local map. Headings are radians (2^31 none);
    // goalRadius is in world units. The path starts with the start position.
    int FindPath(float startHeading, const GVector3& start, float goalHeading,
                 const GVector3& destination, float goalRadius, std::vector<GVector3>& path,
                 bool userWalk);

    GSize GetMapSize() const { return mMapSize; }
    const std::vector<std::uint8_t>& GetBoundMap() const { return mpBoundMap; }
    const std::vector<std::uint8_t>& GetLocalMap() const { return mpLocalBoundMap; }
    const std::vector<int>& GetBlockedRegions() const { return mBlockedRegions; }
    const std::vector<int>& GetExpensiveRegions() const { return mExpensiveRegions; }
    const std::map<int, int>& GetRegionAssociations() const { return mRegionAssoc; }
    const std::map<std::uint32_t, GRect>& GetModelBlocks() const { return modelBlock; }

    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The class version from which saves keep blocked models by name.
    static constexpr int kModelsByName = 5;

private:
    bool OnGrid(GPoint c) const {
        return c.x >= 0 && c.y >= 0 && c.x < mMapSize.cx && c.y < mMapSize.cy;
    }
    std::size_t Index(GPoint c) const {
        return static_cast<std::size_t>(c.y) * static_cast<std::size_t>(mMapSize.cx) +
               static_cast<std::size_t>(c.x);
    }
    void Raise(GPoint c, int value);
    void MarkRings(GPoint centre, int coreRings);
    void SetFreeMap(GFloatPoint worldSize, GFloatPoint worldOffset);
    void Replan() const;

    GSize mMapSize;
    GFloatPoint mWorldSize;
    GFloatPoint mBoundWorldOffset;
    GFloatPoint mSizeOfHalfSquare;
    std::vector<std::uint8_t> mpBoundMap;
    std::vector<std::uint8_t> mpLocalBoundMap;
    GFloatPoint mWorldToMapScale;
    std::vector<int> mBlockedRegions;
    std::vector<int> mExpensiveRegions;
    std::map<int, int> mRegionAssoc;
    std::map<std::uint32_t, GRect> modelBlock;
    std::function<void()> mReplan;
    // Kept between plans: a plan pays for the cells it searches, not for the whole map.
    PathFinder mFinder;
};
