#pragma once
// The game's records of the exported script functions: the engine's descriptors, each
// production and development one bound by name to the game's handler, which calls the
// `Generics` method of that name. Debug-level functions keep no handler.

#include "engine/script/vexil_export.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

class Generics;
class XVexilExportTable;

// One function that scripts may call, as the game lists it: the engine's descriptor, with the
// game's handler and the object it acts on filled in.
using ScriptFunctionRecord = XVexilExport;

class ScriptFunctionTable {
public:
    explicit ScriptFunctionTable(Generics& generics);
    ScriptFunctionTable(const ScriptFunctionTable&) = delete;
    ScriptFunctionTable& operator=(const ScriptFunctionTable&) = delete;

    /// A sorted table over these records for a script engine; the records must outlive it.
    std::unique_ptr<XVexilExportTable> MakeExportTable() const;
    std::span<const ScriptFunctionRecord> Records() const { return mRecords; }
    Generics& GetGenerics() const { return mGenerics; }

    /// The game's handler of a script function (exact name); null when it has none.
    static XVexilHandler FindHandler(std::string_view name);

    /// Functions a test adds to every table made afterwards (the record's target is kept as
    /// given), so that what a game script did can be seen; Clear forgets them.
    static void AddTestFunction(const ScriptFunctionRecord& record);
    static void ClearTestFunctions();

private:
    Generics& mGenerics;
    std::vector<ScriptFunctionRecord> mRecords;
};
