#pragma once
// The footstep and footscuff sounds ("Footsteps.txt", "Footscuffs.txt"): for each shoe type a
// list of sound names per floor type, one of which is picked at random for each step.
#include "app/actors/floor_map.h"
#include "engine/core/string_utils.h"

#include <map>
#include <string>

class ConfigFile;

class FloorSoundTable {
public:
    static constexpr const char* kDefaultSound = "foot";

    // Reads "<name>.txt"; a file that cannot be read adds nothing.
    void Load(const char* name);
    void Load(const ConfigFile& file);
    // One of the sounds listed for the shoe and floor, chosen by a draw of 0..32767; the
    // default sound when the table lists none.
    std::string GetSound(const std::string& shoeType, const std::string& floorType, int draw) const;
    // The same with a draw of the game's generator.
    std::string GetSound(const std::string& shoeType, const std::string& floorType) const;
    bool IsEmpty() const { return mSections.empty(); }

private:
    using FloorSounds = std::multimap<std::string, std::string, NoCaseLess>;
    std::string mDefault = kDefaultSound;
    std::map<std::string, FloorSounds, NoCaseLess> mSections;
};

// What a stage knows of its floors: the floor map and the footstep and footscuff tables.
struct FloorData {
    // Reads "Footsteps", "Footscuffs" and "FloorMap"; a missing file leaves its part empty.
    void Load();
    // The sound for a step (or a scuff) of a shoe on a floor model.
    std::string GetSound(const std::string& shoeType, const std::string& floorModel, bool scuff,
                         int draw) const;

    FloorMap mFloorMap;
    FloorSoundTable mFootsteps;
    FloorSoundTable mFootscuffs;
};
