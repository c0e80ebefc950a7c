// The script machine against Lua 5.4 on the same two loops: counting to a million, and a
// million calls of a native function that adds one.

#include "bench/ratio_reporter.h"
#include "engine/script/object_data.h"
#include "engine/script/object_writer.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_program.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs hand-assembled bytecode on the script machine and compares it with Lua running the same
// loop, with the increment done either in the script or by a native function. The image is
// written, read back and bound to a one-entry export table before timing starts, so the compiler
// plays no part. The Lua texts spell out the loop limit themselves, so a change to this constant
// must be made there as well.
constexpr int kIterations = 1000000;

int AddOne(XVexilCall& call, int v) {
    call.ReturnInt(v + 1);
    return 1;
}

// The name and the int(int) types match the import that LoopImage adds when call is true.
const XVexilExport kAddOne("AddOne", "int AddOne(int)", &XVexilAdapt<&AddOne>, XVexilFlag_Mode, 0,
                           XVexilType_Int, {XVexilType_Int});

void Op(std::vector<std::uint8_t>& code, XVexilOpcode op) {
    code.push_back(op);
}
// An instruction with an operand takes five bytes, the opcode and then four for the operand; one
// without takes a single byte. The branch targets in LoopImage are byte offsets that depend on
// these sizes.
void Op(std::vector<std::uint8_t>& code, XVexilOpcode op, std::uint32_t operand) {
    code.push_back(op);
    SObjectWriter::PutU32(code, operand);
}

// i = 0; top: i = i + 1 (or AddOne(i)); if (i < N) goto top.
std::vector<std::uint8_t> LoopImage(bool call) {
    SObjectWriter w(true);
    w.AddVariable("i$", XVexilType_Int, 0);
    w.AddFunction("main$", XVexilType_Void, {}, 0);
    if (call)
        w.AddSysImport("AddOne", XVexilType_Int, {XVexilType_Int});
    std::vector<std::uint8_t> code;
    Op(code, XOp_PushI, 0);
    Op(code, XOp_StoreI, 0);
    // The first two instructions fill bytes 0 to 9, so top is 10 and the reset of i$ stays outside
    // the loop.
    std::uint32_t top = static_cast<std::uint32_t>(code.size());
    Op(code, XOp_LoadI, 0);
    if (call) {
        // AddOne adds the one itself; this 1 is the number of arguments passed, and the operand 0
        // below picks the only import.
        Op(code, XOp_PushI, 1);
        Op(code, XOp_CallSysFunctionI, 0);
    } else {
        Op(code, XOp_PushI, 1);
        Op(code, XOp_AddI);
    }
    Op(code, XOp_StoreI, 0);
    Op(code, XOp_LoadI, 0);
    Op(code, XOp_PushI, kIterations);
    Op(code, XOp_IsLessI);
    // The exit address is not known yet, so the place of the operand is noted, one byte past the
    // opcode, and filled in once the code after it exists. Without the call, the branch opcode is
    // at 37, its operand at 38 to 41 and the exit at 47, written low byte first as 47, 0, 0, 0.
    // With the call, the exit is four bytes later, at 51.
    std::size_t exitPatch = code.size() + 1;
    Op(code, XOp_BranchIfZero, 0);
    Op(code, XOp_Branch, top);
    std::uint32_t end = static_cast<std::uint32_t>(code.size());
    for (int i = 0; i < 4; ++i)
        code[exitPatch + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(end >> (8 * i));
    Op(code, XOp_ReturnV);
    Op(code, XOp_PushI, 0);
    w.SetCode(code);
    return w.Write();
}

struct Loaded {
    XVexilExportTable table;
    XVexilProgram program;
    XVexilMachine machine{nullptr};

    explicit Loaded(bool call) : table(1, kList) {
        auto bytes = LoopImage(call);
        XVexilLoadContext ctx;
        auto image = std::make_unique<SObjectData>();
        // Bind is reached only if Read succeeded, and it takes over the image. Either failure
        // aborts, so a constructed Loaded holds a bound program.
        if (!image->Read("bench", bytes.data(), bytes.size(), ctx) ||
            !program.Bind(std::move(image), ctx, table, 0))
            std::abort();
    }
    static constexpr const XVexilExport* kList[] = {&kAddOne};
};

void RunVexil(benchmark::State& state, bool call) {
    Loaded l(call);
    for (auto _ : state) {
        l.machine.Start(&l.program, 0, nullptr, nullptr);
        // Step may hand back control before the function is done; it is called again for as long
        // as it reports a yield.
        while (l.machine.Step() == XVexilMachine::kYield) {
        }
        benchmark::DoNotOptimize(l.program.mVariables[0]);
    }
    // The loop leaves when i$ is no longer below the limit, so a correct run ends on exactly
    // 1000000. The check comes after the timing.
    if (XVexilToInt(l.program.mVariables[0]) != kIterations)
        state.SkipWithError("wrong count");
}

int LuaAddOne(lua_State* L) {
    lua_pushinteger(L, luaL_checkinteger(L, 1) + 1);
    return 1;
}

void RunLua(benchmark::State& state, bool call) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "AddOne", LuaAddOne);
    // Copying AddOne into a local means the global is looked up once per run, not a million times.
    const char* source = call ? "local f = AddOne local i = 0 while i < 1000000 do i = f(i) end "
                                "return i"
                              : "local i = 0 while i < 1000000 do i = i + 1 end return i";
    if (luaL_loadstring(L, source) != LUA_OK)
        std::abort();
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}

void BM_VexilCountLoop(benchmark::State& s) {
    RunVexil(s, false);
}
void BM_LuaCountLoop(benchmark::State& s) {
    RunLua(s, false);
}
void BM_VexilCallLoop(benchmark::State& s) {
    RunVexil(s, true);
}
void BM_LuaCallLoop(benchmark::State& s) {
    RunLua(s, true);
}
BENCHMARK(BM_VexilCountLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCountLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VexilCallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCallLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"BM_VexilCountLoop", "BM_LuaCountLoop"}, {"BM_VexilCallLoop", "BM_LuaCallLoop"}});
}
