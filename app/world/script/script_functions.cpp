/*
 * Joins the script engine's builtin function names to the C++ handlers that carry them out. The
 * constructor copies each builtin's record and fills in a handler and the Generics object to call;
 * MakeExportTable then hands the engine pointers to those copies in sorted order. When a script
 * calls a function, its handler reads the arguments from the call, finds Generics through the
 * record and passes them on. Test functions live in one shared list and must be added before a
 * table is constructed, since the constructor copies them.
 */
#include "app/world/script/script_functions.h"

#include "app/world/script/generics.h"
#include "engine/core/notify.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_machine.h"
#include "engine/script/vexil_program.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The cast is unchecked: it relies on the constructor having stored a Generics as the record's
// target.
Generics& G(XVexilCall& c) {
    return *static_cast<Generics*>(c.Export().mpTarget);
}

int PreloadOf(const XVexilCall& c) {
    return c.IsImmediate() ? 1 : 0;
}

// FindHandler keeps views of mName as map keys, so the text must live as long as the program, as
// string literals do.
struct GeneratedHandler {
    const char* mName;
    XVexilHandler mHandler;
};

namespace generated {
#include "app/world/script/generics_handlers.inc"
} // namespace generated

// Script functions that share one implementation: the handler adds the constants.
namespace shared {
// The script functions below differ only in the three constants: LoopAnimation sends -1, 1, 0 and
// StartMom sends 1, 0, 0.
int Animation(XVexilCall& c, int kind, int loop, int move) {
    return G(c).StartAnimation(PreloadOf(c), c.GetWait(), kind, loop, move, c.GetString(0));
}
int StartAnimation(XVexilCall& c) {
    return Animation(c, -1, 0, 0);
}
int LoopAnimation(XVexilCall& c) {
    return Animation(c, -1, 1, 0);
}
int StartMoveAnimation(XVexilCall& c) {
    return Animation(c, -1, 0, 1);
}
int StartMom(XVexilCall& c) {
    return Animation(c, 1, 0, 0);
}
int StartYak(XVexilCall& c) {
    return Animation(c, 2, 0, 0);
}

int PlayFullScreenMovie(XVexilCall& c) {
    return G(c).PlayMovie(PreloadOf(c), c.GetWait(), c.GetString(0), 1, 1);
}
// The last argument comes from the script here, with any nonzero number turned into 1;
// PlayFullScreenMovie fixes it at 1.
int PlayFullScreenMovieX(XVexilCall& c) {
    return G(c).PlayMovie(PreloadOf(c), c.GetWait(), c.GetString(0), 1, c.GetInt(1) != 0);
}
int PlayMovie(XVexilCall& c) {
    return G(c).PlayMovie(PreloadOf(c), c.GetWait(), c.GetString(0), 0, 1);
}

int CallVexil(XVexilCall& c) {
    return G(c).CallVexil(PreloadOf(c), c.GetWait(), c.GetString(0), c.GetString(1), nullptr);
}
// Sends null in the place where CallVexil sends a function name.
int CallDefaultVexil(XVexilCall& c) {
    return G(c).CallVexil(PreloadOf(c), c.GetWait(), c.GetString(0), nullptr, nullptr);
}
int CallIndexedVexil(XVexilCall& c) {
    // The number is appended without padding, so "day" and 3 name the program "day3". The local
    // string keeps the text alive through the call, and the function name moves to argument 2.
    const std::string program = c.GetString(0) + std::to_string(c.GetInt(1));
    return G(c).CallVexil(PreloadOf(c), c.GetWait(), program.c_str(), c.GetString(2), nullptr);
}
// Calls a function in the caller's own program, whose name comes from the running context. Without
// a context, a program or a name there is nothing to look in, and the result is 1.
int Call(XVexilCall& c) {
    const XVexilContext* context = c.GetContext();
    const std::string program =
        context && context->mpProgram ? context->mpProgram->GetName() : std::string();
    if (program.empty())
        return 1;
    return G(c).CallVexil(PreloadOf(c), c.GetWait(), program.c_str(), c.GetString(0), nullptr);
}
// Bound to the pausing global layer: the call outlives the stage and pauses with the game.
int CallGlobalVexil(XVexilCall& c) {
    return G(c).CallVexil(PreloadOf(c), c.GetWait(), c.GetString(0), c.GetString(1),
                          Generics::GetPausingGlobalLayer());
}
// Finds the program as Call does, but binds the new call to the pausing global layer.
int CallGlobal(XVexilCall& c) {
    const XVexilContext* context = c.GetContext();
    const std::string program =
        context && context->mpProgram ? context->mpProgram->GetName() : std::string();
    if (program.empty())
        return 1;
    return G(c).CallVexil(PreloadOf(c), c.GetWait(), program.c_str(), c.GetString(0),
                          Generics::GetPausingGlobalLayer());
}

// Names are matched exactly, including case. A builtin whose name is in neither this list nor the
// generated one gets Unbound.
const GeneratedHandler kHandlers[] = {
    {"StartAnimation", &StartAnimation},
    {"LoopAnimation", &LoopAnimation},
    {"StartMoveAnimation", &StartMoveAnimation},
    {"StartMom", &StartMom},
    {"StartYak", &StartYak},
    {"PlayFullScreenMovie", &PlayFullScreenMovie},
    {"PlayFullScreenMovieX", &PlayFullScreenMovieX},
    {"PlayMovie", &PlayMovie},
    {"CallVexil", &CallVexil},
    {"CallDefaultVexil", &CallDefaultVexil},
    {"CallIndexedVexil", &CallIndexedVexil},
    {"Call", &Call},
    {"CallGlobalVexil", &CallGlobalVexil},
    {"CallGlobal", &CallGlobal},
};
} // namespace shared

// A production or development function without a game handler still answers, and says so.
int Unbound(XVexilCall& c) {
    // Each case starts from a zero or empty value of the declared type, lets NotAvailable change
    // it, and hands it to the script. The status code is returned separately.
    switch (c.Export().mReturnType) {
    case XVexilType_Int: {
        int r = 0;
        const int rc = G(c).NotAvailable(c.Export().mName, &r);
        c.ReturnInt(r);
        return rc;
    }
    case XVexilType_Float: {
        float r = 0.0f;
        const int rc = G(c).NotAvailable(c.Export().mName, &r);
        c.ReturnFloat(r);
        return rc;
    }
    case XVexilType_String: {
        const char* r = "";
        const int rc = G(c).NotAvailable(c.Export().mName, &r);
        c.ReturnString(r);
        return rc;
    }
    default:
        return G(c).NotAvailable(c.Export().mName);
    }
}

std::vector<ScriptFunctionRecord>& TestFunctions() {
    // Created on first use, so a test function can be registered even during static
    // initialisation.
    static std::vector<ScriptFunctionRecord> functions;
    return functions;
}

} // namespace

// Only tables constructed after this call contain the record.
void ScriptFunctionTable::AddTestFunction(const ScriptFunctionRecord& record) {
    TestFunctions().push_back(record);
}

// Tables already made hold copies and keep their test functions.
void ScriptFunctionTable::ClearTestFunctions() {
    TestFunctions().clear();
}

XVexilHandler ScriptFunctionTable::FindHandler(std::string_view name) {
    // Indexed once: every table made (each script facade a load binds) looks up every builtin,
    // and a walk along both lists for each made that quadratic. The generated handlers come
    // first, so a name in both lists keeps its generated one.
    static const std::unordered_map<std::string_view, XVexilHandler> kByName = [] {
        std::unordered_map<std::string_view, XVexilHandler> byName;
        // emplace does not replace an existing key, which is why the order of these two loops
        // decides which handler wins.
        for (const GeneratedHandler& h : generated::kGeneratedHandlers)
            byName.emplace(h.mName, h.mHandler);
        for (const GeneratedHandler& h : shared::kHandlers)
            byName.emplace(h.mName, h.mHandler);
        return byName;
    }();
    const auto found = kByName.find(name);
    // Null means no handler of that name; the constructor puts Unbound in its place.
    return found != kByName.end() ? found->second : nullptr;
}

ScriptFunctionTable::ScriptFunctionTable(Generics& generics) : mGenerics(generics) {
    const auto builtins = XVexilExportTable::Builtins();
    // Each builtin's handler, looked up once for every table made.
    static const std::vector<XVexilHandler> kHandlers = [builtins] {
        // Entry i belongs to builtin i, so the constructor can pair the two lists by index without
        // another lookup.
        std::vector<XVexilHandler> handlers;
        handlers.reserve(builtins.size());
        for (const XVexilExport* builtin : builtins) {
            const XVexilHandler handler = FindHandler(builtin->mName);
            handlers.push_back(handler ? handler : &Unbound);
        }
        return handlers;
    }();
    mRecords.reserve(builtins.size() + TestFunctions().size());
    for (std::size_t i = 0; i < builtins.size(); ++i) {
        ScriptFunctionRecord& record = mRecords.emplace_back(*builtins[i]);
        // Functions above the development level lose their handler but keep their record. Dropping
        // it would shift later records, and MakeExportTable relies on record i being builtin i.
        if (record.mLevel > XVexilLevel_Development) {
            record.mHandler = nullptr;
            continue;
        }
        record.mHandler = kHandlers[i];
        record.mpTarget = &generics;
    }
    // Test records are copied whole, so they bring their own handler and target.
    for (const ScriptFunctionRecord& record : TestFunctions())
        mRecords.push_back(record);
}

std::unique_ptr<XVexilExportTable> ScriptFunctionTable::MakeExportTable() const {
    // The builtins' places in the engine's sorted table, found once: every table made (each
    // script facade a load binds) then comes in sorted, and the engine only checks it. The
    // records keep the engine's own order; what a test adds comes after them.
    static const std::vector<std::size_t> kSortedOrder = [] {
        const auto builtins = XVexilExportTable::Builtins();
        std::unordered_map<const XVexilExport*, std::size_t> place;
        for (std::size_t i = 0; i < builtins.size(); ++i)
            place.emplace(builtins[i], i);
        // A default table supplies the sorted order of the same builtin pointers. If the builtins
        // were C, A, B, the sorted table reads A, B, C and the order becomes 1, 2, 0. A pointer
        // absent from the map would make at() throw.
        const XVexilExportTable sorted;
        std::vector<std::size_t> order;
        order.reserve(sorted.Size());
        for (std::size_t i = 0; i < sorted.Size(); ++i)
            order.push_back(place.at(sorted.At(i)));
        return order;
    }();
    std::vector<const XVexilExport*> pointers;
    pointers.reserve(mRecords.size());
    // These point at the copies in mRecords, not at the engine's own builtins, so the table
    // carries the handlers and targets set by the constructor.
    for (const std::size_t i : kSortedOrder)
        pointers.push_back(&mRecords[i]);
    // Test records begin right after the last builtin and are added in the order they were
    // registered.
    for (std::size_t i = XVexilExportTable::Builtins().size(); i < mRecords.size(); ++i)
        pointers.push_back(&mRecords[i]);
    return std::make_unique<XVexilExportTable>(pointers.size(), pointers.data());
}
