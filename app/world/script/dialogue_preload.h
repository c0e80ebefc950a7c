#pragma once
// The preload pass of dialogue commands: the lines' talking files from a license plate on.
#include <functional>
#include <string>

class DialogueMgr;

// For each of numLines lines (none for 0 or less): the line's key (`DialogueMgr::MakeLineKey`)
// with ".yak" is handed to `preload` (0 loaded), then `plate` moves on by one. A continued
// dialogue stops with 0 at a line `exists` does not find; a failed preload ends the walk with
// its result. The plate's last digit bounds the walk, whatever the count.
int PreloadDialogueLines(const DialogueMgr& dialogue, std::string& plate, int numLines,
                         bool continued, const std::function<bool(const std::string&)>& exists,
                         const std::function<int(const std::string&)>& preload);
