#pragma once
// Errors of the renderer's file readers. With an engine object the text goes to its fatal
// error (logged and shown); without one, or when the engine is already in a fatal error
// and returns, a GRenderFileError carrying the text is thrown, so callers such as tools and
// fuzzers always see the load end.
#include <string>

namespace render {

struct GRenderFileError {
    std::string text;
    std::string reason; // what was wrong, when the reader can tell (not part of the message)
};

[[noreturn]] void RaiseFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Error reading <path>" and the archive it lies in (engine/core/file_origin.h), with the reason
// logged on a line of its own before it.
[[noreturn]] void RaiseReadError(const char* path, const char* reason);
// A line of the engine's log, when there is an engine; nothing otherwise.
void LogRenderProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A damaged file the reader gives up on part way: its error stream as well as its log, since a
// player's run keeps no log and the loss would otherwise go unseen.
void ReportRenderError(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace render
