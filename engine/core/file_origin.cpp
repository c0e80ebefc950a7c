/*
 * Wraps the installed hook's answer as a bracketed note, or gives an empty string without a hook,
 * name or answer.
 */
#include "engine/core/file_origin.h"

#include <utility>

namespace {
FileOriginHook& Hook() {
    static FileOriginHook hook;
    return hook;
}
} // namespace

void SetFileOriginHook(FileOriginHook hook) {
    Hook() = std::move(hook);
}

std::string FileOriginNote(const char* name) {
    if (!Hook() || name == nullptr)
        return std::string();
    const std::string where = Hook()(name);
    return where.empty() ? std::string() : " (" + where + ")";
}

std::string FoundFileNote(const char* name) {
    std::string note = FileOriginNote(name);
    // An answer starting with "not " means the file was not found.
    if (note.compare(0, 6, " (not ") == 0)
        note.clear();
    return note;
}
