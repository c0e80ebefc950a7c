// What a save keeps of the script engine and its reporters. Programs and machines are not
// saved: the game reloads its scripts, and waits handed out before the save resume nothing.

#include "engine/script/reporter.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_types.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_graph.h"

#include <string>
#include <vector>

bool XVexilEngine::NotifySlotState::Persist(GPersistState& s, const char* name) {
    GPersistScope scope(s, name, GPersistScope::kMember);
    bool ok = PersistUShort(s, scope.Name("mMagic").c_str(), mMagic, 0);
    return PersistBool(s, scope.Name("mIsUsed").c_str(), mIsUsed, false) && ok;
}

namespace {
// A save holds the built-in reporter as an object of its own, which a load makes and nobody
// takes (the engine keeps its own inside it); nor does anybody take a user reporter that
// another owner's load did not claim.
void DropUnclaimedReporters(GPersistState& state) {
    if (GPersistLoader* loader = state.GetLoader()) {
        loader->FreeUnclaimed(ZBasicReporter::sRuntimeClass);
        loader->FreeUnclaimed(ZReporter::sRuntimeClass);
    }
}
} // namespace

bool XVexilEngine::PersistMembers(void* object, GPersistState& s, int) {
    auto* engine = static_cast<XVexilEngine*>(object);
    bool ok = PersistValueName(s, "mCompileMode", engine->mCompileMode, XVexilCompileModeName, 3,
                               XVexilCompile_Release);
    ok = PersistValueName(s, "mFunctionSet", engine->mFunctionSet, XVexilLevelName, 3,
                          XVexilLevel_Debug) &&
         ok;
    ZReporter* user = engine->mUserReporter.get();
    ok = PersistPointer(s, "mUserReporter", user) && ok;
    ZReporter* current = engine->mReporter;
    ok = PersistPointer(s, "mReporter", current) && ok;
    if (!s.IsSaving()) {
        // The engine owns its user reporter: one from the save replaces it only when this load
        // gives it to no other owner. A save without one keeps the game's.
        GPersistLoader* loader = s.GetLoader();
        if (loader != nullptr)
            loader->RunAfterRead(&DropUnclaimedReporters);
        if (user != nullptr && user != engine->mUserReporter.get() &&
            user != &engine->mBuiltInReporter && loader != nullptr && loader->Claim(user))
            engine->mUserReporter.reset(user);
        // The reporter in use is always the user's or the built-in one, never another object
        // a save might name.
        engine->mReporter = engine->mUserReporter
                                ? engine->mUserReporter.get()
                                : static_cast<ZReporter*>(&engine->mBuiltInReporter);
    }
    std::vector<NotifySlotState> slots;
    if (s.IsSaving())
        slots = engine->SaveNotifies();
    ok = PersistSequence(s, "mNotifies", slots) && ok;
    if (!s.IsSaving())
        ok = engine->LoadNotifies(slots) && ok;
    return ok;
}

bool ZReporter::PersistMembers(void* object, GPersistState& s, int) {
    auto* r = static_cast<ZReporter*>(object);
    bool ok = PersistUInt(s, "mInfos", r->mInfos, 0);
    ok = PersistUInt(s, "mWarnings", r->mWarnings, 0) && ok;
    ok = PersistUInt(s, "mErrors", r->mErrors, 0) && ok;
    ok = PersistUInt(s, "mFatals", r->mFatals, 0) && ok;
    return PersistBool(s, "mPrintInfos", r->mPrintInfos, true) && ok;
}
