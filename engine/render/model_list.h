#pragma once
// Model list files: "[MODELS]" as the first token of the first line, the model count on the
// next, then one line per model: its name and, optionally, "off" to leave it hidden.
#include "engine/core/line_reader.h"

#include <functional>

namespace render {

// Calls `add` (name, shown) for each model line. A malformed list raises the fatal error
// "Error reading %s, line %d" with the path and the line reached, after the models read so far.
void ReadModelList(LineSource& source, const char* path,
                   const std::function<void(const char* name, bool shown)>& add);

} // namespace render
