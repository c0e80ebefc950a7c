#pragma once
// Which floor type each floor model of a scene is made of ("FloorMap.txt"): a carpet, a stone
// floor and the like, named freely by the data. Footstep sounds are chosen by floor type.
#include "engine/core/string_utils.h"

#include <map>
#include <string>

class ConfigFile;

class FloorMap {
public:
    static constexpr const char* kUnknownFloorType = "UnknownFloorType";

    // Reads "<name>.txt", section "FloorMap"; an unreadable file or a missing section leaves
    // the map as it was.
    void Load(const char* name);
    void Load(const ConfigFile& file);
    // The model's floor type, or "UnknownFloorType" when the map does not list it.
    std::string GetFloorType(const std::string& modelName) const;
    bool IsEmpty() const { return mMap.empty(); }

private:
    std::string mDefault = kUnknownFloorType;
    std::map<std::string, std::string, NoCaseLess> mMap;
};

// The items of a comma-separated list exactly as they stand (not trimmed); an empty value is
// one empty item.
template <class Visit> void ForEachListItem(const std::string& value, Visit visit) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        if (comma == std::string::npos) {
            visit(value.substr(start));
            return;
        }
        visit(value.substr(start, comma - start));
        start = comma + 1;
    }
}
