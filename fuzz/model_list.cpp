// "[MODELS]" list files: the reader over any text, every model line handed on.
#include "engine/render/model_list.h"
#include "engine/core/line_reader.h"
#include "engine/render/render_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextLineSource source(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t names = 0;
    try {
        render::ReadModelList(source, "fuzz.lst", [&](const char* name, bool shown) {
            names += std::string(name).size() + (shown ? 1 : 0);
        });
    } catch (const render::GRenderFileError&) {
    }
    return names == static_cast<std::size_t>(-1);
}
