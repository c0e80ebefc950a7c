/*
 * Walks a run of dialogue lines from a license plate and has each line's file preloaded through
 * the caller's functions.
 */
#include "app/world/script/dialogue_preload.h"

#include "app/actions/dialogue_mgr.h"

// The plate is the caller's own string: after an early return it still names the line that stopped
// the walk.
int PreloadDialogueLines(const DialogueMgr& dialogue, std::string& plate, int numLines,
                         bool continued, const std::function<bool(const std::string&)>& exists,
                         const std::function<int(const std::string&)>& preload) {
    for (int line = 0; line < numLines; ++line) {
        const std::string file = dialogue.MakeLineKey(plate) + ".yak";
        if (continued && !exists(file))
            return 0;
        if (const int result = preload(file); result != 0)
            return result;
        if (!DialogueMgr::AdvanceLicensePlate(plate, 1))
            break;
    }
    return 0;
}
