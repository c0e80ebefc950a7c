// Scene information files from outside. The first byte picks the reader: the whole file
// through the scene description (section conditions recorded, never evaluated), or one line
// through each of the three record parsers. The description is then saved as text and read
// back. Nothing may crash, hang or grow without bound.
#include "app/actions/action_data.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/world/stage/sif_data.h"
#include "app/world/stage/sif_lines.h"
#include "fuzz/fuzzer_flags.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Conditions that answer from the text itself, so that both branches are reached.
struct RecordingConditions : SifConditions {
    bool IsFlagSet(const std::string& name) const override { return name.size() % 2 == 0; }
    bool EvaluateInt(const std::string& expression, int& value) const override {
        asked.push_back(expression.substr(0, 64));
        value = static_cast<int>(expression.size() % 3);
        return true;
    }
    mutable std::vector<std::string> asked;
};

void Description(const std::string& text) {
    NounList nouns;
    ActionData actions;
    RecordingConditions conditions;
    SifData data(0, 0, &nouns, &actions, &conditions);
    data.ReadText(text, "fuzz.sif");
    const std::string saved = PersistWrite(
        true, "SifData", [&](GPersistState& s) { SifData::PersistMembers(&data, s, 5); });
    SifData loaded;
    PersistRead(saved, true, "SifData",
                [&](GPersistState& s) { SifData::PersistMembers(&loaded, s, 5); });
    if (loaded.mModels.size() != data.mModels.size() || loaded.mRoomCams.size() > 6)
        __builtin_trap();
}

void Lines(const std::string& text) {
    const std::string line = text.substr(0, 599);
    ModelDesc model;
    SifActor actor;
    SifPosition position;
    ParseSifModelLine(line, model);
    ParseSifActorLine(line, actor);
    ParseSifPositionLine(line, position);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (InstallGameVocabulary(), true);
    (void)installed;
    if (size == 0 || size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        Lines(text);
    else
        Description(text);
    return 0;
}
