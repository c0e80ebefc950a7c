#pragma once
// The table of engine functions that scripts may call, sorted by name ignoring case.

#include "engine/script/vexil_export.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class XVexilExportTable {
public:
    /// The 449 built-in descriptors, bound to the default handlers that the game replaces with its own.
    XVexilExportTable();
    /// A table over the caller's descriptors (tests, or the game with its real handlers). The
    /// descriptors must outlive the table.
    XVexilExportTable(std::size_t count, const XVexilExport* const* source);

    /// The built-in descriptors in the order the program holds them.
    static std::span<const XVexilExport* const> Builtins();

    /// length -1 compares the whole NUL-terminated name; otherwise the first `length`
    /// characters of `name`. First descriptor whose name has that length and matches ignoring
    /// case; null when none.
    const XVexilExport* Lookup(const char* name, int length = -1) const;

    /// `sig` holds {return type, parameter count, parameter types...} as a compiled file stores
    /// them; `size` bounds the read.
    static bool Matches(const XVexilExport& fn, const std::uint8_t* sig, std::size_t size);
    /// The return type alone, with a parameter count of 0.
    static bool MatchesReturn(const XVexilExport& fn, int returnType);

    std::size_t Size() const { return mExports.size(); }
    const XVexilExport* At(std::size_t i) const { return mExports[i]; }

private:
    void Sort();

    std::vector<const XVexilExport*> mExports;
};
