// Compiled script images from outside: load, verify, bind against the built-in exports and run
// every function a bounded while. Nothing may crash, hang or read outside the image.

#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_machine.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XVexilEngine engine(2, 2);
    // Fatal load messages would end the program through the fatal report stream; here they
    // are only counted.
    engine.SetUserReporter(std::make_unique<ZReporter>());
    int handle = engine.BuildProgram("fuzz", data, size);
    if (handle == -1)
        return 0;
    int count = engine.GetFunctionCount(handle);
    for (int f = 0; f < count && f < 8; ++f) {
        const char* name = engine.GetFunctionName(handle, f);
        int id = engine.CallFunction(handle, name ? name : "", nullptr, nullptr,
                                     XVexilEngine::kRunToYield);
        if (XVexilMachine* m = engine.GetMachine(id))
            m->Step();
        engine.CallFunction(handle, name ? name : "", nullptr, nullptr,
                            XVexilEngine::kRunToCompletion);
    }
    engine.StopAllMachines();
    return 0;
}
