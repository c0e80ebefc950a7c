/*
 * Formats reader errors into a fixed buffer, cutting text beyond 1023 characters, and passes them
 * to the engine. The Raise functions throw if the engine call returns or there is no engine; the
 * other two only log and return.
 */
#include "engine/render/render_error.h"

#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"

#include <cstdarg>
#include <cstdio>

namespace render {

void RaiseFileError(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in a file name is not taken as a
    // format.
    if (Ventrix* engine = GetEngine())
        engine->Error("%s", text);
    throw GRenderFileError{text, {}};
}

void RaiseReadError(const char* path, const char* reason) {
    char text[1024];
    std::snprintf(text, sizeof text, "Error reading %s%s", path, FoundFileNote(path).c_str());
    if (Ventrix* engine = GetEngine()) {
        engine->Log("%s: %s", path, reason);
        engine->Error("%s", text);
    }
    throw GRenderFileError{text, reason};
}

namespace {

// Takes a va_list so both public functions can share it; the caller starts and ends the list.
void LogText(bool isError, const char* format, va_list args) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    engine->Log("%s", text);
    if (isError)
        engine->LogError("%s", text);
}

} // namespace

void LogRenderProblem(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogText(false, format, args);
    va_end(args);
}

void ReportRenderError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogText(true, format, args);
    va_end(args);
}

} // namespace render
