/*
 * Carries out script commands, returning 0 for success and another number for failure. Several
 * commands are called in two passes: with preload set they only get their material ready or check
 * for it, otherwise they start the work and hand on the notification that the script waits for.
 * Commands that are still pending go through NotAvailable, which reports failure and gives any
 * result a plain value. The object also owns the state machines and timers scripts start, and lets
 * go of them when it is destroyed.
 */
#include "app/world/script/generics.h"

#include "app/actions/action_mgr.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/game_screen_hooks.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/notify.h"
#include "engine/core/ventrix.h"
#include "engine/script/vexil_machine.h"

#include <string>

#include "app/world/script/generics_pending.inc"
#include "engine/storage/container_persist.h"

Generics::Generics(VexilEngine* vexil) : mVexil(vexil) {
    sRuntimeClass.AddInstance(this);
}

Generics::~Generics() {
    mLastDialogue.clear();
    ReleaseOwnedPointers(mFSMs);
    ClearTimers();
    sRuntimeClass.RemoveInstance(this);
}

// Timers are disposed of through their own Delete, and the list is emptied so that no pointer to
// them stays behind.
void Generics::ClearTimers() {
    for (GenericTimer* t : mTimers)
        t->Delete();
    mTimers.clear();
}

std::span<const char* const> Generics::GetPendingCommands() {
    return {kPendingCommands, std::size(kPendingCommands) - 1}; // without the closing null
}

int Generics::NotAvailable(const char* name) {
    // The insert succeeds only the first time a name is seen, so a script calling the same command
    // repeatedly does not flood the log.
    if (mReportedPending.insert(name).second)
        if (Ventrix* engine = GetEngine())
            engine->LogError("Script function %s is not available yet", name);
    return 1;
}

// This form and the two below set the result before failing, so a script that ignores the return
// value still reads 0 or an empty text and not leftover memory.
int Generics::NotAvailable(const char* name, int* result) {
    if (result)
        *result = 0;
    return NotAvailable(name);
}

int Generics::NotAvailable(const char* name, float* result) {
    if (result)
        *result = 0.0f;
    return NotAvailable(name);
}

int Generics::NotAvailable(const char* name, const char** result) {
    if (result)
        *result = "";
    return NotAvailable(name);
}

int Generics::PlayMovie(int preload, GNotification* notify, const char* name, int fullScreen,
                        int closeWhenDone) {
    // Movie files need no loading: the preload pass only asks whether the file is there.
    GameScreenHooks& screens = GetGameScreenHooks();
    if (preload)
        return screens.PreloadMovie(name) ? 0 : 1;
    const bool played = screens.PlayMovie(name, notify, fullScreen != 0, closeWhenDone != 0);
    return played ? 0 : 1;
}

int Generics::CallVexil(int preload, GNotification* notify, const char* program,
                        const char* function, ParentControl* layer) {
    if (!mVexil)
        return 1;
    // The program is loaded in both passes, so a call works without a preload before it; -1 means
    // that it could not be loaded.
    const int handle = mVexil->LoadProgram(program);
    if (handle == -1)
        return 1;
    // Script function names end in "$"; scripts may leave it out.
    std::string name = function ? function : "";
    // "Foo" becomes "Foo$" and "Foo$" stays as it is. A null or empty name stays empty, and the
    // test for empty must come first because back() needs a character.
    if (!name.empty() && name.back() != '$')
        name += '$';
    if (preload)
        return mVexil->PreloadFunction(handle, name.c_str()) ? 0 : 1;
    // StartFunction reports failure with -1, which is turned into the 1 that scripts get.
    return mVexil->StartFunction(handle, name.c_str(), notify, layer) != -1 ? 0 : 1;
}

// Does the same in both passes, as the preload flag is not looked at. All three names must be
// found in their tables, or nothing is loaded and 1 comes back.
int Generics::PreloadNVC(int, const char* noun, const char* verb, const char* caseName) {
    // Loads the script of exactly that case (no condition test) so that it starts at once.
    ActionMgr* actions = GetActionMgr();
    int n = 0, v = 0, c = 0;
    if (actions == nullptr || noun == nullptr || verb == nullptr || caseName == nullptr ||
        !NounTable::Lookup(noun, n) || !VerbTable::Lookup(verb, v) ||
        !CaseTable::Lookup(caseName, c))
        return 1;
    return actions->PreloadAction(n, v, c) ? 0 : 1;
}

// Returns 1 when there is no text or no script engine, and 2 when the engine could not preload or
// run the text.
int Generics::ExecCommand(int preload, GNotification* notify, const char* vexilCommand) {
    if (!vexilCommand || !*vexilCommand || !mVexil)
        return 1;
    constexpr char kName[] = "Generics::ExecCommand";
    if (preload)
        return mVexil->PreloadCommand(kName, vexilCommand) ? 0 : 2;
    // A text that does not compile has posted the notification already.
    return mVexil->RunCommand(kName, vexilCommand, notify, nullptr) ? 0 : 2;
}
