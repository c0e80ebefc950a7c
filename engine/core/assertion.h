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

// A check of the engine's own code that failed: the engine's assertion handling decides, and
// its Retry stops in the debugger. Without an engine (tools, tests of a single part) nobody
// could answer a box: the line goes to stderr and the program ends, as a plain assert would.
void AssertionFailed(const char* expression, const char* file, int line, const char* title);

// The engine's checks of its own invariants, with the caller's message as the title. Builds
// without checks (NDEBUG) leave the expression unevaluated, as for a plain assert.
#ifdef NDEBUG
#define VX_ASSERT(expression, title) ((void)0)
#else
#define VX_ASSERT(expression, title)                                                               \
    ((expression) ? (void)0 : AssertionFailed(#expression, __FILE__, __LINE__, title))
#endif
