#include "app/actors/floor_map.h"

#include "engine/core/file_origin.h"
#include "engine/core/report_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_mgr.h"

#include <string>

void FloorMap::Load(const char* name) {
    const std::string fileName = std::string(name != nullptr ? name : "") + ".txt";
    ConfigFile file(fileName.c_str(), name);
    const bool read = file.Parse(true);
    if (read)
        Load(file);
    // A file there without its section (empty or damaged) leaves every floor the default: the
    // one who edits it learns why. (A game without the file has one kind of floor.)
    if ((!read || file.GetSections().count(std::string("FloorMap")) == 0) && gFileMgr != nullptr &&
        gFileMgr->Exists(fileName.c_str()))
        Report(kStreamSeriousError, 0, "%s%s: no [FloorMap] section, every floor is \"%s\"\n",
               fileName.c_str(), FoundFileNote(fileName.c_str()).c_str(), mDefault.c_str());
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
