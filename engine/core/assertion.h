#pragma once
// Failed assertions: the text of the box and the global entry point.

#include <string>

// The assertion text: title, program, file, line and expression, each cut so that the whole
// fits in 540 bytes however long the parts are.
std::string BuildAssertionText(const char* expression, const char* file, int line,
                               const char* title, const char* programPath);

// Shows the box (abort/retry/ignore, Ignore as default) and returns the button: 3 Abort,
// 4 Retry, 5 Ignore.
int ShowAssertionBox(const char* expression, const char* file, int line, const char* title);

// False when no engine exists; else the engine's assertion handling: logs, shows the box,
// raises the fatal error on Abort and returns true on Retry (break into the debugger).
bool EngineAssert(const char* expression, const char* file, int line, const char* title);
