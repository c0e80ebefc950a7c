// The game's case logic and noun-verb-case files against peers doing the same work:
// deciding 50 compiled cases through the flag manager beside Lua 5.4 running a precompiled
// chunk over 4 globals, and loading and indexing 20,000 ".nvc" lines beside inih parsing
// the same bytes. Prints the ratios of the median times at the end.
#include "app/actions/action_data.h"
#include "app/actions/action_host.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "app/world/script/script_case_logic.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/line_reader.h"
#include "engine/core/parent_control.h"
#include "engine/core/ui_hooks.h"
#include "engine/script/vexil_engine.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <ini.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares the game's case conditions and action files with Lua and inih on matching work. One
// pair builds its 50 conditions up front and times only deciding them; the other parses the same
// generated text on both sides, with the game's side also building an index over it. The
// benchmarks repeat so that a median exists, the reporter collects those medians by function name,
// and main divides them once the runs are over.
constexpr int kCases = 50;
constexpr int kFirstCase = 1000;
constexpr int kLines = 20000;

std::string Condition(int k) {
    // For k = 4 this gives "n$ == 5 && v$ > 0 || c$ == 4".
    return "n$ == " + std::to_string(k + 1) + " && v$ > 0 || c$ == " + std::to_string(k);
}

// Supplies the layer that code asking the UI hooks for the current one will get.
class Hooks : public GUIHooks {
public:
    ParentControl* GetCurrentLayer() override { return &layer; }
    ParentControl layer;
};

void BM_FlagMgrEvaluateCase(benchmark::State& state) {
    Hooks hooks;
    // The hooks are installed before the engine is made and removed only after the inner block has
    // destroyed the engine, the logic and the flags. The removal is needed because hooks lives on
    // this function's stack.
    InstallUIHooks(&hooks);
    hooks.layer.Activate();
    {
        XVexilEngine vexil(2, 2);
        ScriptCaseLogic logic(vexil);
        FlagMgr flags;
        flags.SetCaseLogicEngine(&logic);
        for (int k = 0; k < kCases; ++k)
            flags.AddCaseLogic(kFirstCase + k, Condition(k));
        // The program is tested for only after the commit, once all the conditions have been
        // added.
        flags.CommitCaseLogic();
        if (flags.GetProgram() == -1) {
            // No return is needed: a timed loop entered after SkipWithError runs no iterations,
            // and the hooks are still removed at the end.
            state.SkipWithError("the case logic did not build");
        }
        int held = 0;
        for (auto _ : state) {
            for (int k = 0; k < kCases; ++k)
                held += flags.EvaluateCase(k + 1, 3, kFirstCase + k) ? 1 : 0;
        }
        benchmark::DoNotOptimize(held);
        state.SetItemsProcessed(state.iterations() * kCases);
    }
    InstallUIHooks(nullptr);
}

void BM_LuaEvaluateChunk(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    std::vector<int> chunks;
    for (int k = 0; k < kCases; ++k) {
        const std::string source = "return n == " + std::to_string(k + 1) +
                                   " and v > 0 or c == " + std::to_string(kFirstCase + k);
        luaL_loadstring(L, source.c_str());
        chunks.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    int held = 0;
    for (auto _ : state) {
        for (int k = 0; k < kCases; ++k) {
            // For k = 4 the globals become n = 5, v = 3 and c = 1004. The chunk's "n == 5 and v >
            // 0" is then true, so Lua decides the case without comparing c.
            lua_pushinteger(L, k + 1);
            lua_setglobal(L, "n");
            lua_pushinteger(L, 3);
            lua_setglobal(L, "v");
            lua_pushinteger(L, kFirstCase + k);
            lua_setglobal(L, "c");
            lua_pushinteger(L, 0);
            lua_setglobal(L, "m");
            lua_rawgeti(L, LUA_REGISTRYINDEX, chunks[static_cast<std::size_t>(k)]);
            lua_pcall(L, 0, 1, 0);
            // lua_toboolean gives 0 or 1, so held counts the cases that were true.
            held += lua_toboolean(L, -1);
            lua_pop(L, 1);
        }
    }
    benchmark::DoNotOptimize(held);
    state.SetItemsProcessed(state.iterations() * kCases);
    lua_close(L);
}

// 20,000 action lines over the demo's vocabulary.
const std::string& NvcText() {
    // Built on the first call and then shared, so both parsers read the same bytes.
    static const std::string text = [] {
        const char* const verbs[] = {"OPEN", "CLOSE", "PUSH", "READ", "TALK", "USE"};
        const char* const cases[] = {"ALL", "CRATE_OPEN", "LAMP_LIT", "1ST_TIME", "OTR_TIME"};
        std::string out;
        for (int i = 0; i < kLines; ++i) {
            out += NounTable::GetName(1 + i % 1300) + ", " + verbs[i % 6] + ", " + cases[i % 5] +
                   ", target = spot_" + std::to_string(i % 40) + ", script = {Run(" +
                   std::to_string(i) + ");}\n";
        }
        return out;
    }();
    return text;
}

void BM_NvcLoadAndIndex(benchmark::State& state) {
    ActionHost quiet;
    SetActionHost(&quiet);
    std::size_t nodes = 0;
    for (auto _ : state) {
        // A fresh ActionData on each pass keeps lines from adding up across iterations. It is
        // declared before the index, which is given its address, and so outlives it.
        ActionData data;
        TextLineSource lines(NvcText());
        data.LoadLines(lines, "bench.nvc");
        NVCIndex index(&data);
        nodes += index.GetFirst() != nullptr ? 1 : 0;
    }
    benchmark::DoNotOptimize(nodes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(NvcText().size()));
    SetActionHost(nullptr);
}

int CountEntry(void* user, const char*, const char*, const char*) {
    ++*static_cast<int*>(user);
    // inih takes a nonzero return as success. It splits at the first equals sign, so a whole
    // action line arrives as one entry.
    return 1;
}

void BM_InihParse(benchmark::State& state) {
    int entries = 0;
    for (auto _ : state)
        ini_parse_string(NvcText().c_str(), &CountEntry, &entries);
    benchmark::DoNotOptimize(entries);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(NvcText().size()));
}

// The repetitions are what make the library compute a median; without them the reporter would find
// none.
BENCHMARK(BM_FlagMgrEvaluateCase)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LuaEvaluateChunk)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_NvcLoadAndIndex)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InihParse)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.aggregate_name == "median")
                mMedians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    // Times are in each benchmark's own display unit, so the two benchmarks of a pair must use the
    // same unit for their ratio to mean anything.
    std::map<std::string, double> mMedians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each label is a printf format that takes exactly one double, the ratio.
    const struct {
        const char* label;
        const char* ours;
        const char* peer;
    } pairs[] = {{"50 cases: the flag manager takes %.2f times Lua's time\n",
                  "BM_FlagMgrEvaluateCase", "BM_LuaEvaluateChunk"},
                 {"20,000 lines: loading and indexing takes %.2f times inih's time\n",
                  "BM_NvcLoadAndIndex", "BM_InihParse"}};
    for (const auto& p : pairs) {
        // Looking up a name that never ran, for instance because of a filter, adds it with 0. The
        // test below then drops the ratio line and avoids a division by zero.
        const double ours = reporter.mMedians[p.ours];
        const double peer = reporter.mMedians[p.peer];
        if (ours > 0 && peer > 0)
            std::printf(p.label, ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
