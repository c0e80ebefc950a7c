#pragma once
// Errors of the renderer's file readers. With an engine object the text goes to its fatal
// error (logged and shown); without one, or when the engine is already in a fatal error
// and returns, a GRenderFileError carrying the text is thrown, so callers such as tools and
// fuzzers always see the load end.
#include <string>

namespace render {

struct GRenderFileError {
    std::string text;
};

[[noreturn]] void RaiseFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line of the engine's log, when there is an engine; nothing otherwise.
void LogRenderProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace render
