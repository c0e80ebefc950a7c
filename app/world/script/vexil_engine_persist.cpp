// What a save keeps of the script facade: its script engine, the background scripts running
// when it was written (they start again from the top of their function after a load) and
// the snippet counter.

#include "app/world/script/vexil_engine.h"

#include "app/world/script/script_functions.h"
#include "engine/core/parent_control.h"
#include "engine/script/vexil_engine.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_graph.h"

#include <algorithm>

bool VexilEngine::BackgroundVexil::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistString(s, scope.Name("mVexilName").c_str(), mVexilName, "");
    ok = PersistString(s, scope.Name("mFunctionName").c_str(), mFunctionName, "") && ok;
    return PersistPointer(s, scope.Name("mLayer").c_str(), mLayer) && ok;
}

bool VexilEngine::PersistMembers(void* object, GPersistState& s, int) {
    auto* facade = static_cast<VexilEngine*>(object);
    XVexilEngine* engine = facade->mEngine.get();
    bool ok = PersistPointer(s, "mEngine", engine);
    if (!s.IsSaving() && engine != nullptr && engine != facade->mEngine.get()) {
        // Only an engine this load made, and gave to no other owner, becomes the facade's.
        GPersistLoader* loader = s.GetLoader();
        if (loader != nullptr && loader->Claim(engine)) {
            // The loaded engine comes with the built-in table only: the game's commands are
            // bound to it again, or every script after a load would call the built-in defaults.
            Generics* generics =
                facade->mFunctions != nullptr ? &facade->mFunctions->GetGenerics() : nullptr;
            facade->mEngine.reset(engine);
            facade->mFunctions.reset();
            if (generics != nullptr)
                facade->BindGenerics(*generics);
        }
    }
    if (s.IsSaving())
        facade->GatherBackgroundScripts();
    else
        facade->mBackgroundVexil.clear();
    ok = PersistSequence(s, "mBackgroundVexil", facade->mBackgroundVexil) && ok;
    if (s.IsSaving())
        facade->mBackgroundVexil.clear();
    return ok;
}

bool VexilEngine::PersistStatics(GPersistState& s, int) {
    int counter = sCounter;
    const bool ok = PersistInt(s, "counter", counter, 0);
    if (!s.IsSaving())
        sCounter = std::max(sCounter, counter);
    return ok;
}
