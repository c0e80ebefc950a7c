#include "app/actors/floor_map.h"

#include "engine/storage/config_file.h"

#include <string>

void FloorMap::Load(const char* name) {
    const std::string fileName = std::string(name != nullptr ? name : "") + ".txt";
    ConfigFile file(fileName.c_str(), name);
    if (file.Parse(true)) {
        Load(file);
    }
}

void FloorMap::Load(const ConfigFile& file) {
    const auto& sections = file.GetSections();
    const auto section = sections.find(std::string("FloorMap"));
    if (section == sections.end()) {
        return;
    }
    // A model listed under two floor types keeps the later one.
    for (const auto& entry : section->second) {
        const std::string& floorType = entry.first;
        ForEachListItem(entry.second, [&](const std::string& model) { mMap[model] = floorType; });
    }
}

std::string FloorMap::GetFloorType(const std::string& modelName) const {
    const auto found = mMap.find(modelName);
    return found != mMap.end() ? found->second : mDefault;
}
