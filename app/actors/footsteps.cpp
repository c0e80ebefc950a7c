/*
 * Builds a table of sound names per shoe type from config sections and picks one of them by a
 * numeric draw. FloorData joins the parts: the floor map turns a floor model into a floor type,
 * and that type is the key into the footstep or the scuff table, so the data files have to agree
 * on those names.
 */
#include "app/actors/footsteps.h"

#include "engine/core/random.h"
#include "engine/storage/config_file.h"

#include <algorithm>
#include <iterator>

void FloorSoundTable::Load(const char* name) {
    const std::string fileName = std::string(name != nullptr ? name : "") + ".txt";
    ConfigFile file(fileName.c_str(), name);
    if (file.Parse(true)) {
        Load(file);
    }
}

void FloorSoundTable::Load(const ConfigFile& file) {
    for (const auto& [shoeType, keys] : file.GetSections()) {
        if (shoeType.empty()) {
            continue;
        }
        FloorSounds sounds;
        for (const auto& entry : keys) {
            const std::string& floorType = entry.first;
            // A value of "a,b" adds two entries under the same floor type; a name listed twice
            // stays twice and is drawn twice as often.
            ForEachListItem(entry.second,
                            [&](const std::string& sound) { sounds.emplace(floorType, sound); });
        }
        // A shoe type loaded again loses its earlier list, while shoe types the new file does not
        // name keep theirs.
        mSections[shoeType] = std::move(sounds);
    }
}

std::string FloorSoundTable::GetSound(const std::string& shoeType, const std::string& floorType,
                                      int draw) const {
    const auto section = mSections.find(shoeType);
    if (section == mSections.end()) {
        return mDefault;
    }
    const auto [first, last] = section->second.equal_range(floorType);
    const auto count = std::distance(first, last);
    if (count == 0) {
        return mDefault;
    }
    // With three sounds a draw of 16384 gives 49152 / 32767 = 1, the second sound.
    const long long r = std::clamp(draw, 0, GRandom::kMax);
    // A draw of the largest value would pick one past the last sound.
    const auto n = std::min<long long>(r * count / GRandom::kMax, count - 1);
    return std::next(first, static_cast<std::ptrdiff_t>(n))->second;
}

std::string FloorSoundTable::GetSound(const std::string& shoeType,
                                      const std::string& floorType) const {
    return GetSound(shoeType, floorType, GRandom::Global().Next());
}

void FloorData::Load() {
    mFootsteps.Load("Footsteps");
    mFootscuffs.Load("Footscuffs");
    mFloorMap.Load("FloorMap");
}

std::string FloorData::GetSound(const std::string& shoeType, const std::string& floorModel,
                                bool scuff, int draw) const {
    const FloorSoundTable& table = scuff ? mFootscuffs : mFootsteps;
    return table.GetSound(shoeType, mFloorMap.GetFloorType(floorModel), draw);
}
