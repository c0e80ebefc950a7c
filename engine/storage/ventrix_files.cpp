// The engine object's operations on the current file manager.
#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"
#include "engine/storage/file_mgr.h"

#include <cstring>

// Names the path FindFile resolved when there is one; otherwise the path as given plus the text of
// FoundFileNote. A null path is treated as empty.
void Ventrix::ReportReadError(const char* path) {
    const char* given = path != nullptr ? path : "";
    char found[300] = {};
    if (gFileMgr != nullptr && gFileMgr->FindFile(given, found, sizeof found) && found[0] != '\0')
        Error("Error reading %s", found);
    else
        Error("Error reading %s%s", given, FoundFileNote(given).c_str());
}

// Replaces the pointer only; the previous manager is not deleted.
void Ventrix::SetFileMgr(GFileMgr* fileMgr) {
    gFileMgr = fileMgr;
}
