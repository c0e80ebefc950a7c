// Bytes as a command text and as an integer expression through the game's script facade:
// either a clean failure or a program with exactly the function a command becomes, and an
// expression that gives a value or nothing, in bounded time and memory.
#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16 * 1024)
        return 0;
    static Generics* generics = new Generics;
    static VexilEngine* vexil = new VexilEngine(*generics);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int handle = vexil->CompileSnippet("Fuzz", text.c_str());
    if (handle != -1) {
        if (text[0] != '#' && (vexil->GetExportCount(handle) != 1 ||
                               std::strcmp(vexil->GetExportName(handle, 0), "X$")))
            std::abort();
        vexil->UnloadProgram(handle);
    }
    vexil->CheckSyntax(text.c_str());
    int value = -1;
    if (!vexil->EvaluateInt(text.c_str(), value) && value != 0)
        std::abort();
    if (vexil->IsProgramLoaded("Int Evaluation"))
        std::abort();
    return 0;
}
