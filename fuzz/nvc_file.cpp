// Noun-verb-case files, "verbs.txt" and "#" noun names from outside. The first byte picks the
// reader; the rest is the file. A ".nvc" file is loaded, indexed, every noun asked for every
// verb it has (every case holding), and its action data saved as text and read back, which
// must give the same actions. Nothing may crash, hang or grow without bound.
#include "app/actions/action_data.h"
#include "app/actions/action_host.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "engine/core/line_reader.h"
#include "fuzz/fuzzer_flags.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct AlwaysHolds : ActionHost {
    bool EvaluateCase(int, int, int) override { return true; }
};

std::string Describe(const ActionData& data) {
    std::string out;
    for (const NVCAction& a : data.GetActions())
        out += std::to_string(a.mNoun) + "," + std::to_string(a.mVerb) + "," +
               std::to_string(a.mCase) + "," + a.mBody.action + "," + a.mBody.egoTarget + "," +
               std::to_string(a.mBody.egoApproach) + "," + std::to_string(a.mBody.talker) + ";";
    for (const CaseLogic& c : data.GetCases())
        out += std::to_string(c.mCase) + ":" + c.evalString + ";";
    return out;
}

void Nvc(const std::string& text) {
    ActionData data;
    TextLineSource lines(text);
    data.LoadLines(lines, "fuzz.nvc");
    NVCIndex index(&data);
    NounList nouns;
    for (NounNode* n = index.GetFirst(); n != nullptr; n = n->mpNext)
        nouns.AddNoun(n->mNoun, "x");
    for (nouns.Rewind(); nouns.GetNoun() != 0; nouns.Next())
        nouns.SetCurrentNounNode(index.FindNode(nouns.GetNoun()));
    for (nouns.Rewind(); nouns.GetNoun() != 0; nouns.Next()) {
        NounObject* o = nouns.GetObject(nouns.GetNoun());
        o->ResetVerbIteration();
        for (int verb = o->NextVerb(); verb != 0; verb = o->NextVerb()) {
            NVCAction action;
            if (!o->FindCase(verb, action))
                std::abort(); // every case holds, so the verb's first case is found
        }
    }
    const std::string saved = PersistWrite(
        true, "ActionData", [&](GPersistState& s) { ActionData::PersistMembers(&data, s, 1); });
    ActionData back;
    PersistRead(saved, true, "ActionData",
                [&](GPersistState& s) { ActionData::PersistMembers(&back, s, 1); });
    if (Describe(back) != Describe(data))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool installed = [] {
        InstallGameVocabulary();
        return true;
    }();
    (void)installed;
    if (size == 0 || size > 200000)
        return 0;
    AlwaysHolds host;
    SetActionHost(&host);
    const std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    switch (bytes[0] % 3) {
    case 0:
        Nvc(text);
        break;
    case 1: {
        // Kept: a table's hundreds of entries cost more to make than most files to read, and
        // a load puts every entry back to its defaults before it reads.
        static VerbTable table;
        TextLineSource lines(text);
        table.Load(lines, "verbs.txt");
        for (int verb = 0; verb < VerbTable::kCount; ++verb)
            if (table.GetHoverSprite(verb).empty() || table.GetCursorName(verb).empty())
                std::abort();
        break;
    }
    default: {
        int noun = -1;
        const std::string name = "#" + text.substr(0, text.find('\0'));
        if (NounTable::Lookup(name.c_str(), noun) && noun < NounTable::kDynamicBase)
            std::abort();
        if (noun != 0 && NounTable::GetId(NounTable::GetName(noun).c_str()) != noun)
            std::abort();
        break;
    }
    }
    SetActionHost(nullptr);
    return 0;
}
