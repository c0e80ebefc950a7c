// Saves of the flag manager and of the noun-verb-case index from outside, both forms. The
// flag manager reads rows by name and caps every count; the index refuses and cuts chains
// that loop, repeat a node or break the order, after which every walk ends.
// Both seeds of the flag manager, text and binary, hold the first rows of each table (their
// writer, tests/actions/nvc_persist_test.cpp, cuts them): every row is read alike, and the whole
// tables made each input read a hundred kilobytes of text or fifty of binary.
#include "app/actions/action_data.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_index.h"
#include "app/world/story/flag_mgr.h"
#include "engine/storage/persist_graph.h"
#include "fuzz/fuzzer_flags.h"
#include "tests/support/noun_graph_cleanup.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void FlagSave(const std::string& data, bool text) {
    FlagMgr flags;
    try {
        PersistRead(data, text, "FlagMgr",
                    [&](GPersistState& s) { FlagMgr::PersistMembers(&flags, s, 5); });
    } catch (GPersistState::X) {
    }
    for (int noun = 0; noun < 1400; ++noun)
        flags.GetChatCount(noun);
}

void IndexSave(const std::string& data) {
    GPersistLoader loader;
    persist_fixture::Load(data, loader);
    // Owners first: the index takes its nodes, lists their objects.
    std::vector<NVCIndex*> indexes;
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(NVCIndex))
            indexes.push_back(static_cast<NVCIndex*>(object));
    for (NVCIndex* index : indexes) {
        index->CheckLoaded();
        for (NounNode* n = index->GetFirst(); n != nullptr; n = n->mpNext)
            index->FindNode(n->mNoun);
        delete index;
    }
    ForEachLoaded(loader, [](void* object, GRuntimeClass* cls) {
        if (cls == G_RUNTIME_CLASS(FlagMgr))
            delete static_cast<FlagMgr*>(object);
    });
    DeleteLoadedNounGraph(loader);
    persist_fixture::DestroyCreated(loader);
    // Whatever else the load made (a script engine or a mouse painter a save no longer marks
    // as core) goes too: kept, such objects piled up input after input, and every later load
    // walked them all.
    loader.ReleaseAllMade();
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
    if (size == 0 || size > 400000)
        return 0;
    const std::string data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    switch (bytes[0] % 3) {
    case 0:
        FlagSave(data, true);
        break;
    case 1:
        FlagSave(data, false);
        break;
    default:
        IndexSave(data);
        break;
    }
    return 0;
}
