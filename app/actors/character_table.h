#pragma once
// The characters of "characters.txt" and the faces of "faces.txt", read once when the stage
// manager is set up. Records are shared: an actor keeps its own after the table is rebuilt.
#include "app/actors/character_info.h"
#include "app/actors/face_info.h"
#include "engine/core/ref_holder.h"
#include "engine/core/string_utils.h"
#include "engine/display/sub_sprite.h"

#include <map>
#include <string>
#include <vector>

#include "engine/storage/config_file.h"

#include <set>

// A configuration file that also knows its sections without keys: a character or face
// section may hold nothing and still be a record of defaults.
class SectionedConfigFile : public ConfigFile {
public:
    using ConfigFile::ConfigFile;
    bool OnSection(const std::string& name) override;
    void Clear() override;
    // Every named section, keys or not, in the order of the section map.
    std::vector<std::string> GetSectionNames() const;
    // Makes the section current; false (and reads see no keys) when it has none.
    bool SelectSection(const std::string& name);

private:
    std::set<std::string, NoCaseLess> mNames;
};

class CharacterInfoTable {
public:
    // Reads "characters.txt", then "faces.txt" (a face named after a character uses the
    // character's base name). A missing or unreadable file leaves its part empty.
    void Load();
    // Both change the file's current section.
    void LoadCharacters(SectionedConfigFile& file);
    void LoadFaces(SectionedConfigFile& file);

    // The first character whose model name matches, ignoring case; empty when none does.
    RefHolder<CharacterInfo> FindCharacter(const std::string& name) const;
    // The face of that name, else the face of the character's base name; empty when none.
    RefHolder<FaceInfo> FindFace(const std::string& name) const;

    const std::vector<RefHolder<CharacterInfo>>& GetCharacters() const { return mCharacters; }

private:
    std::vector<RefHolder<CharacterInfo>> mCharacters;
    std::map<std::string, RefHolder<FaceInfo>, NoCaseLess> mFaces;
};

// How many sub-pixel positions each eye sprite may take, from the section "Eyes" of
// "faces.txt": "<columns>x<rows>", optionally followed by ",DownSampleOnly".
class EyeSpriteTable {
public:
    struct Entry {
        int mColumns = 0;
        int mRows = 0;
        // Enlarge the sprite before reducing it; "DownSampleOnly" sprites hold the large image.
        bool mEnlargeFirst = true;
    };

    // A sprite cut into its sub-pixel grid, shared by the faces that show it.
    struct Prepared {
        virtual ~Prepared() = default;
        SubSprite mSprite;
    };

    void Load();
    void Load(SectionedConfigFile& file);
    const Entry* Find(const std::string& sprite) const;
    const std::map<std::string, Entry, NoCaseLess>& GetEntries() const { return mEntries; }
    // The grid of the named eye sprite, made on first use; none when the table does not name
    // it or the grid cannot be made.
    RefHolder<Prepared> GetSubSprite(const std::string& name);
    void ReleaseAll() { mPrepared.clear(); }
    // Whether the grid of the named sprite is made and kept.
    bool IsPrepared(const std::string& name) const { return mPrepared.count(name) != 0; }
    // Drops the grids no face holds.
    void ReleaseUnused();

private:
    std::map<std::string, Entry, NoCaseLess> mEntries;
    std::map<std::string, RefHolder<Prepared>, NoCaseLess> mPrepared;
};
