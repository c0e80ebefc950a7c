/*
 * Builds the character and face records and the eye sprite grid sizes from two sectioned text
 * files, and looks them up by name. SectionedConfigFile collects section names during parsing, so
 * that sections without keys also produce records. Characters must be loaded before faces, since a
 * face takes its base name from the character of the same name. The loaders walk a copied list of
 * names and make each section current before reading it, so the file's current section is
 * different afterwards.
 */
#include "app/actors/character_table.h"

#include "app/actors/value_text.h"
#include "engine/core/report_mgr.h"
#include "engine/storage/config_file.h"

#include <cstdlib>

namespace {} // namespace

// Both tables are emptied before parsing, so a file that cannot be read leaves nothing of an
// earlier load.
void CharacterInfoTable::Load() {
    mCharacters.clear();
    mFaces.clear();
    SectionedConfigFile characters("characters.txt", "characters");
    const bool read = characters.Parse(true);
    if (read) {
        LoadCharacters(characters);
        // Every actor would then be missing its record; the file is named once here.
        if (mCharacters.empty())
            Report(kStreamSeriousError, 0, "characters.txt: no character, nothing read\n");
    }
    // Read second because LoadFaces calls FindCharacter on the list filled above.
    SectionedConfigFile faces("faces.txt", "faces");
    const bool facesRead = faces.Parse(true);
    if (facesRead) {
        LoadFaces(faces);
    }
}

// Remembers the name itself, as the base class's section map may not show a section that has no
// keys.
bool SectionedConfigFile::OnSection(const std::string& name) {
    if (!name.empty()) {
        mNames.insert(name);
    }
    return ConfigFile::OnSection(name);
}

void SectionedConfigFile::Clear() {
    mNames.clear();
    ConfigFile::Clear();
}

std::vector<std::string> SectionedConfigFile::GetSectionNames() const {
    // Merges the remembered names with those of the section map. The set drops duplicates that
    // differ only in case and returns the names sorted, not in file order.
    std::set<std::string, NoCaseLess> names = mNames;
    for (const auto& [name, keys] : GetSections()) {
        if (!name.empty()) {
            names.insert(name);
        }
    }
    return {names.begin(), names.end()};
}

bool SectionedConfigFile::SelectSection(const std::string& name) {
    return SetSection(name);
}

namespace {

// Reads a record from the section, or from nothing when the section has no keys (the
// unnamed section would otherwise be current).
template <class Reader>
void ReadSection(SectionedConfigFile& file, const std::string& name, Reader read) {
    if (file.SelectSection(name)) {
        read(static_cast<const ConfigFile&>(file));
        return;
    }
    // An empty file makes the reader take its default for each key instead of picking up values
    // from whichever section is current.
    const ConfigFile empty;
    read(empty);
}

} // namespace

void CharacterInfoTable::LoadCharacters(SectionedConfigFile& file) {
    for (const std::string& name : file.GetSectionNames()) {
        auto* info = new CharacterInfo();
        // The holder takes the record before Read runs, so the record has an owner while it is
        // being filled.
        RefHolder<CharacterInfo> holder(info);
        ReadSection(file, name, [&](const ConfigFile& section) { info->Read(section, name); });
        mCharacters.push_back(std::move(holder));
    }
}

void CharacterInfoTable::LoadFaces(SectionedConfigFile& file) {
    std::vector<std::string> names;
    bool hasDefault = false;
    for (const std::string& name : file.GetSectionNames()) {
        // Set aside so that it is read before the faces that inherit from it, wherever it stands
        // in the sorted list. It gets no entry of its own in mFaces.
        if (EqualNoCase(name, "default")) {
            hasDefault = true;
        } else {
            names.push_back(name);
        }
    }
    FaceInfo inherited;
    if (hasDefault) {
        ReadSection(file, "default",
                    [&](const ConfigFile& section) { inherited.Read(section, nullptr, ""); });
    }
    for (const std::string& name : names) {
        const RefHolder<CharacterInfo> character = FindCharacter(name);
        auto* face = new FaceInfo();
        RefHolder<FaceInfo> holder(face);
        // A face without a matching character uses its own section name as base name.
        const std::string baseName = character ? character->mBaseName : name;
        ReadSection(file, name, [&](const ConfigFile& section) {
            face->Read(section, hasDefault ? &inherited : nullptr, baseName);
        });
        mFaces[name] = std::move(holder);
    }
}

RefHolder<CharacterInfo> CharacterInfoTable::FindCharacter(const std::string& name) const {
    for (const RefHolder<CharacterInfo>& info : mCharacters) {
        if (EqualNoCase(info->mModelName, name)) {
            return info;
        }
    }
    return {};
}

RefHolder<FaceInfo> CharacterInfoTable::FindFace(const std::string& name) const {
    auto face = mFaces.find(name);
    if (face == mFaces.end()) {
        const RefHolder<CharacterInfo> character = FindCharacter(name);
        // A second lookup is worthwhile only when the base name differs, since the same name has
        // just failed. The fallback goes one step and does not follow the base name's own
        // character.
        if (character && !EqualNoCase(character->mBaseName, name)) {
            face = mFaces.find(character->mBaseName);
        }
    }
    return face != mFaces.end() ? face->second : RefHolder<FaceInfo>();
}

void EyeSpriteTable::Load() {
    mEntries.clear();
    SectionedConfigFile faces("faces.txt", "faces");
    const bool facesRead = faces.Parse(true);
    if (facesRead) {
        Load(faces);
    }
}

void EyeSpriteTable::Load(SectionedConfigFile& file) {
    mEntries.clear();
    if (!file.SelectSection("Eyes")) {
        return;
    }
    for (const auto& [key, value] : file.GetSections().at(file.GetSectionName())) {
        const std::size_t comma = value.find(',');
        // Without a comma the length is npos and the whole value is the grid. "4x2,DownSampleOnly"
        // gives 4 columns, 2 rows and no enlarging.
        const std::string grid = Trimmed(value.substr(0, comma));
        const std::size_t cross = grid.find_first_of("xX");
        Entry entry;
        // An entry without a cross or with a side that is not a number is skipped, so Find returns
        // null for that sprite.
        if (cross == std::string::npos || !ParseIntText(grid.substr(0, cross), entry.mColumns) ||
            !ParseIntText(grid.substr(cross + 1), entry.mRows)) {
            continue;
        }
        // Only the second token counts; whatever follows a further comma is not part of it.
        const std::size_t next = comma == std::string::npos ? comma : value.find(',', comma + 1);
        // In "4x2,DownSampleOnly,z" the commas are at 3 and 18, so the token is 18 - 3 - 1 = 14
        // characters long.
        if (comma != std::string::npos &&
            EqualNoCase(
                Trimmed(value.substr(comma + 1, next == std::string::npos ? std::string::npos
                                                                          : next - comma - 1)),
                "DownSampleOnly")) {
            entry.mEnlargeFirst = false;
        }
        mEntries[key] = entry;
    }
}

// The pointer leads into mEntries and is valid only until the next Load clears the map.
const EyeSpriteTable::Entry* EyeSpriteTable::Find(const std::string& sprite) const {
    const auto entry = mEntries.find(sprite);
    return entry != mEntries.end() ? &entry->second : nullptr;
}
