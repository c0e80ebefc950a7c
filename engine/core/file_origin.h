#pragma once
// Where the game's files come from, for messages about one of them: the archive that holds
// it, or where it was looked for in vain. A message about bad data names the archive as well
// as the entry, since an entry's name alone does not say which file on the disc to mend. The
// game sets the hook once its file managers are up; before that, and in tools, nothing is
// known and the notes are empty.

#include <functional>
#include <string>

// "in <archive>" or "not in <archives>"; empty when nothing is known.
using FileOriginHook = std::function<std::string(const char* name)>;
void SetFileOriginHook(FileOriginHook hook);

// " (in <archive>)" or " (not in <archives>)", to follow the file's name; empty when nothing
// is known.
std::string FileOriginNote(const char* name);
// The same for a file that was read: empty unless it is found.
std::string FoundFileNote(const char* name);
