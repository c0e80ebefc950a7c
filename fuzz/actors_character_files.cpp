// "characters.txt" and "faces.txt" from hostile text (the two split at the first NUL), then
// every lookup and blink choice over what was read.
#include "app/actors/character_table.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    SectionedConfigFile characters;
    characters.Scan(text.substr(0, split));
    SectionedConfigFile faces;
    if (split != std::string_view::npos) {
        faces.Scan(text.substr(split + 1));
    }
    CharacterInfoTable table;
    table.LoadCharacters(characters);
    table.LoadFaces(faces);
    for (const std::string& name : faces.GetSectionNames()) {
        if (const RefHolder<FaceInfo> face = table.FindFace(name)) {
            const FaceEyesInfo& eyes = face->mEyes;
            // What the eye arithmetic divides by is always usable.
            if (!(eyes.mFieldOfView.x > 0.0f) || !(eyes.mFieldOfView.y > 0.0f) ||
                !(eyes.mHeadRadius > 0.0f) || !(eyes.mEyeSeparation <= 2.0f * eyes.mHeadRadius)) {
                std::abort();
            }
            for (int r : {0, 1000, 16384, 32766, 32767}) {
                (void)face->mEyelids.PickBlinkAnim(r);
            }
        }
    }
    for (const RefHolder<CharacterInfo>& character : table.GetCharacters()) {
        (void)table.FindFace(character->mModelName);
        (void)table.FindFace(character->mBaseName);
    }
    EyeSpriteTable eyes;
    eyes.Load(faces);
    return 0;
}
