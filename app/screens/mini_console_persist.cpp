// The console's saved forms. A loaded command line is always empty with no history entry
// selected; indices and limits out of range are brought back into it.
#include "app/screens/mini_console.h"
#include "app/ui/background_control.h"
#include "app/ui/control_persist.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

bool MiniConsoleDisplay::PersistMembers(void* object, GPersistState& s, int) {
    auto* display = static_cast<MiniConsoleDisplay*>(object);
    bool ok = PersistInt(s, "mOriginalWidth", display->mOriginalWidth, 0);
    ok = PersistInt(s, "mBorderWidth", display->mBorderWidth, 0) && ok;
    return ok;
}

bool MiniConsoleCommand::PersistMembers(void* object, GPersistState& s, int) {
    auto* command = static_cast<MiniConsoleCommand*>(object);
    bool ok = PersistPointer(s, "mDisplay", command->mDisplay);
    ok = PersistInt(s, "mBorderWidth", command->mBorderWidth, 0) && ok;
    ok = PersistUInt(s, "mMaxHistory", command->mMaxHistory, 20) && ok;
    ok = PersistSequence(s, "mHistory", command->mHistory) && ok;
    ok = PersistInt(s, "mHistoryIndex", command->mHistoryIndex, -1) && ok;
    if (s.IsSaving())
        return ok;
    while (command->mHistory.size() > command->mMaxHistory)
        command->mHistory.pop_back();
    command->AfterLoad();
    return ok;
}

bool MiniConsole::PersistMembers(void* object, GPersistState& s, int) {
    auto* console = static_cast<MiniConsole*>(object);
    bool ok = PersistPoint(s, "mOffset", console->mOffset, GPoint());
    ok = PersistOwned(s, "mDisplay", console->mDisplay) && ok;
    ok = PersistOwned(s, "mCommand", console->mCommand) && ok;
    ok = PersistOwned(s, "mBackground", console->mBackground) && ok;
    return ok;
}

bool MiniConsole::PersistSlot(GPersistState& s, const char* name, MiniConsole*& slot) {
    std::unique_ptr<MiniConsole> owned(slot);
    const bool ok = PersistOwned(s, name, owned);
    slot = owned.release();
    return ok;
}
