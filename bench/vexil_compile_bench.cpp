// Compiling Vexil source beside Lua 5.4 parsing the equivalent chunk (what `luac -p` does).
#include "bench/ratio_reporter.h"
#include "engine/script/reporter.h"
#include "engine/script/vexil_compiler.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_types.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Times turning a script's text into a binary image against Lua parsing a chunk with matching
// statements, once for a large generated script and once for a single short expression. The source
// text is built before the timed loop starts, so only the work on it is measured. The compiler and
// the Lua state are set up once per benchmark and reused by its passes. The benchmarks are then
// paired by name for the ratio report.
constexpr int kFunctions = 250; // 20 lines each: 5,000 lines

std::string VexilScript() {
    std::string s = "symbols\n{\n    int count$ = 0, total$ = 0;\n    float speed$ = 1.5;\n}\n";
    s += "code\n{\n";
    for (int f = 0; f < kFunctions; ++f) {
        std::string n = std::to_string(f);
        s += "    export step" + n + "$()\n    {\n";
        // The label carries the function's number, as the function name does, so no two functions
        // in the script share one. The Lua text can reuse a plain top because a Lua label belongs
        // to its own function.
        s += "    top" + n + "$:\n";
        s += "        count$ = count$ + " + n + ";\n";
        s += "        total$ = total$ * 2 + count$ % 7;\n";
        s += "        speed$ = speed$ * 0.5 + GetRandomFloat(1.0, 2.0);\n";
        s += "        if (count$ < 100 && total$ != 3)\n        {\n";
        s += "            Blink(\"ego\");\n";
        s += "            goto top" + n + "$;\n";
        s += "        }\n        else\n        {\n";
        s += "            total$ = -total$;\n";
        s += "        }\n";
        s += "        wait { WalkTo(\"ego\", \"door\"); }\n";
        s += "        yield;\n";
        s += "    }\n\n";
    }
    s += "}\n";
    return s;
}

std::string LuaScript() {
    std::string s = "local count, total, speed = 0, 0, 1.5\n";
    for (int f = 0; f < kFunctions; ++f) {
        std::string n = std::to_string(f);
        s += "function step" + n + "()\n";
        s += "  ::top::\n";
        s += "  count = count + " + n + "\n";
        s += "  total = total * 2 + count % 7\n";
        s += "  speed = speed * 0.5 + GetRandomFloat(1.0, 2.0)\n";
        s += "  if count < 100 and total ~= 3 then\n";
        s += "    Blink(\"ego\")\n";
        s += "    goto top\n";
        s += "  else\n";
        s += "    total = -total\n";
        s += "  end\n";
        s += "  WalkTo(\"ego\", \"door\")\n";
        s += "  coroutine.yield()\n";
        s += "end\n\n\n\n\n\n\n\n";
    }
    return s;
}

const char kSnippet[] = "symbols{int rc$;}code{eval$(){rc$=1 + 2 < 3;}}";
const char kLuaSnippet[] = "local rc; rc = 1 + 2 < 3";

// One compiler and one image buffer for every compilation, as the script engine keeps them
// (and as the peer keeps its Lua state).
void CompileVexil(benchmark::State& state, const std::string& source) {
    XVexilExportTable exports;
    XVexilCompiler compiler(XVexilCompile_Bare, XVexilLevel_Debug, &exports);
    std::vector<std::uint8_t> image;
    for (auto _ : state) {
        // A new reporter for each pass keeps one compilation's messages apart from the next.
        ZBasicReporter reporter;
        bool ok = compiler.Compile("bench", source, reporter);
        // Writing the image is inside the loop, so the measured time covers producing the bytes as
        // well as compiling.
        compiler.Output().WriteImage(image);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(image.data());
    }
}

void ParseLua(benchmark::State& state, const std::string& source) {
    // No libraries are opened: the chunk is parsed but never run, so GetRandomFloat, Blink and
    // WalkTo need not exist.
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        int rc = luaL_loadbuffer(L, source.data(), source.size(), "bench");
        benchmark::DoNotOptimize(rc);
        // luaL_loadbuffer leaves one value behind, the compiled chunk or an error message.
        // Clearing the stack keeps it from growing with the iterations and lets the collector free
        // the chunk.
        lua_settop(L, 0);
    }
    lua_close(L);
}

void BM_VexilScript(benchmark::State& state) {
    CompileVexil(state, VexilScript());
}
void BM_LuaScript(benchmark::State& state) {
    ParseLua(state, LuaScript());
}
void BM_VexilSnippet(benchmark::State& state) {
    CompileVexil(state, kSnippet);
}
void BM_LuaSnippet(benchmark::State& state) {
    ParseLua(state, kLuaSnippet);
}

BENCHMARK(BM_VexilScript)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaScript)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VexilSnippet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaSnippet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The strings are the registered function names, so a renamed benchmark must be renamed here
    // too.
    return RunWithRatios(
        argc, argv, {{"BM_VexilScript", "BM_LuaScript"}, {"BM_VexilSnippet", "BM_LuaSnippet"}});
}
