// The game's script path against Lua 5.4: a script loop calling GetFlag through the game's
// handler into Generics beside Lua calling a C function, and EvaluateInt of a short
// expression beside luaL_loadstring plus lua_pcall of the same. Ends with the median ratios.

#include "app/world/script/generics.h"
#include "app/world/script/vexil_engine.h"
#include "engine/core/parent_control.h"
#include "engine/script/vexil_program.h"

#include "bench/ratio_reporter.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Measures two costs of scripting as the game uses it: calling a native function from a running
// loop, and evaluating a short expression given as text. In the loop benchmarks the script is
// built once and only its runs are timed, while the Lua expression benchmark compiles and runs its
// text on every pass. A failed build or evaluation aborts the program, so no time is reported for
// work that did not happen.
constexpr int kCalls = 100000;
// Evaluates to 2 + 12 - 8 = 6, the value BM_VexilEvaluateInt checks for.
constexpr char kExpression[] = "2+3*4-(7+1)";

void BM_VexilGetFlagLoop(benchmark::State& state) {
    Generics generics;
    VexilEngine vexil(generics);
    ParentControl layer;
    // i$ is raised before it is tested, so the body runs exactly kCalls times: the last pass makes
    // i$ 100000 and the goto is not taken. m$ sets i$ back to 0 because the same program is
    // started again on each iteration.
    const std::string source = "symbols{int i$; int s$;}code{export m$(){i$=0; top$: "
                               "s$=s$+GetFlag(\"flag\"); i$=i$+1; if (i$ < " +
                               std::to_string(kCalls) + ") { goto top$; }}}";
    const int program = vexil.BuildProgram("bench", source.data(), source.size());
    if (program == -1)
        std::abort();
    for (auto _ : state) {
        vexil.StartFunction(program, nullptr, nullptr, &layer);
        benchmark::DoNotOptimize(vexil.GetProgram(program)->mVariables[0]);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

int LuaGetFlag(lua_State* L) {
    // Reading the argument makes the peer pay for an argument check too; a value that is neither
    // string nor number raises a Lua error.
    luaL_checkstring(L, 1);
    lua_pushinteger(L, 0);
    return 1;
}

void BM_LuaGetFlagLoop(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "GetFlag", LuaGetFlag);
    const std::string source = "local s = 0 local i = 0 while i < " + std::to_string(kCalls) +
                               " do s = s + GetFlag(\"flag\") i = i + 1 end return s";
    if (luaL_loadstring(L, source.c_str()) != LUA_OK)
        std::abort();
    // luaL_ref pops the compiled chunk and keeps it in the registry, so each iteration can push it
    // again without compiling.
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_VexilEvaluateInt(benchmark::State& state) {
    Generics generics;
    VexilEngine vexil(generics);
    ParentControl layer;
    for (auto _ : state) {
        // Reset on each pass, so a 6 left from the previous one cannot satisfy the check.
        int value = 0;
        if (!vexil.EvaluateInt(kExpression, value) || value != 6)
            std::abort();
        benchmark::DoNotOptimize(value);
    }
}

void BM_LuaEvaluateInt(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // A Lua chunk is made of statements, so the bare expression needs a return in front.
    const std::string source = std::string("return ") + kExpression;
    for (auto _ : state) {
        if (luaL_loadstring(L, source.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
            std::abort();
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

BENCHMARK(BM_VexilGetFlagLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaGetFlagLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VexilEvaluateInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaEvaluateInt)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_VexilGetFlagLoop", "BM_LuaGetFlagLoop"},
                          {"BM_VexilEvaluateInt", "BM_LuaEvaluateInt"}});
}
