// Any byte sequence either compiles or is rejected with messages: never a crash, a hang or
// unbounded memory.
#include "engine/script/reporter.h"
#include "engine/script/vexil_compiler.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    static const XVexilExportTable exports;
    ZReporter reporter; // counts only: fatal messages must not end the fuzzer
    XVexilCompiler compiler(XVexilCompile_Debug, XVexilLevel_Debug, &exports);
    if (compiler.Compile("fuzz", std::string_view(reinterpret_cast<const char*>(data), size),
                         reporter))
        compiler.Output().Image();
    return 0;
}
