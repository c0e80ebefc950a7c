// Whole saves holding the action manager and the verb chooser, from outside. A manager whose
// saved state lies outside its steps, or that names no noun list, loads idle; a chooser
// without its noun or buttons is deleted like any other.
#include "app/actions/action_data.h"
#include "app/actions/action_mgr.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/nvc_index.h"
#include "app/screens/verb_chooser.h"
#include "engine/core/system_info.h"
#include "engine/storage/persist_graph.h"
#include "fuzz/allocator_options.h"
#include "fuzz/fuzzer_flags.h"
#include "tests/support/noun_graph_cleanup.h"
#include "tests/support/persist_fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// A changed class name makes an object of any class with a factory, which this target does
// not own; what it checks is how the manager and the chooser load. Those it deletes. Fresh
// blocks are not filled with a marker byte: a load makes thousands of them, and the fill and
// the pages it touched were a sixth of an input's time; the address checks stay as they are.
extern "C" const char* __asan_default_options() {
    return TQ5_FUZZ_ALLOCATOR_OPTIONS ":detect_leaks=0:max_malloc_fill_size=0";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The machine's description is read once, as the game reads it at its start: without it,
    // every save header a load reads asked the system for its host and user names again.
    static GSystemInfo info;
    BuildSystemInfo(info);
    SetSystemInfo(&info);
    fuzz_support::SkipLeakReruns(argc, argv);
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
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    GPersistLoader loader;
    persist_fixture::Load(data, loader);
    const auto& created = loader.GetCreated();
    for (const auto& [object, cls] : created) {
        if (cls->FindInstance(object) == nullptr)
            continue;
        if (cls == G_RUNTIME_CLASS(ActionMgr)) {
            auto* mgr = static_cast<ActionMgr*>(object);
            if (mgr->GetState() < ActionMgr::kIdle || mgr->GetState() > ActionMgr::kFinishing ||
                (mgr->GetState() != ActionMgr::kIdle && mgr->GetCurrentNouns() == nullptr))
                std::abort();
            delete mgr;
        } else if (cls == G_RUNTIME_CLASS(VerbChooser)) {
            delete static_cast<VerbChooser*>(object);
        }
    }
    DeleteLoadedNounGraph(loader);
    persist_fixture::DestroyCreated(loader);
    // Whatever else the load made (a script engine or a mouse painter a save no longer marks
    // as core) goes too: kept, such objects piled up input after input, and every later load
    // walked them all, so the run slowed as it went.
    loader.ReleaseAllMade();
    return 0;
}
