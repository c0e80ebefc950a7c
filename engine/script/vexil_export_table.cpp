/*
 * Keeps a list of pointers to function descriptors and answers questions about them. Either
 * constructor leaves the list free of nulls and sorted by name, ignoring case. Lookup finds a
 * descriptor by name, and Matches and MatchesReturn compare a descriptor with the types a caller
 * expects. The descriptors themselves are not copied.
 */
#include "engine/script/vexil_export_table.h"

#include "engine/core/string_utils.h"

#include <algorithm>
#include <cstring>

namespace {
int LowerAscii(unsigned char c) {
    return static_cast<unsigned char>(ToLowerAscii(static_cast<char>(c)));
}

// A strict order, as the sort needs: equal names give false both ways. A name that is the start of
// another comes first, because its NUL is the smaller value: "abs" before "Absent".
bool LessIgnoringCase(const XVexilExport* a, const XVexilExport* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a->mName);
    const auto* y = reinterpret_cast<const unsigned char*>(b->mName);
    for (;; ++x, ++y) {
        int cx = LowerAscii(*x), cy = LowerAscii(*y);
        if (cx != cy)
            return cx < cy;
        if (cx == 0)
            return false;
    }
}
} // namespace

XVexilExportTable::XVexilExportTable() {
    // Sorted once: every script engine made without the game's table (each one a load makes)
    // starts from this one.
    static const std::vector<const XVexilExport*> sorted = [] {
        XVexilExportTable table(Builtins().size(), Builtins().data());
        return std::move(table.mExports);
    }();
    mExports = sorted;
}

XVexilExportTable::XVexilExportTable(std::size_t count, const XVexilExport* const* source) {
    if (source)
        mExports.assign(source, source + count);
    // Must come before Sort, whose comparison reads through each pointer.
    std::erase(mExports, nullptr);
    Sort();
}

void XVexilExportTable::Sort() {
    // A table given in order (the game hands its functions over sorted) is only checked.
    if (!std::is_sorted(mExports.begin(), mExports.end(), LessIgnoringCase))
        std::stable_sort(mExports.begin(), mExports.end(), LessIgnoringCase);
}

const XVexilExport* XVexilExportTable::Lookup(const char* name, int length) const {
    if (!name)
        return nullptr;
    std::size_t n = length < 0 ? std::strlen(name) : static_cast<std::size_t>(length);
    for (const XVexilExport* fn : mExports) {
        if (static_cast<std::size_t>(fn->mNameLength) != n)
            continue;
        if (StrEqualNoCase(fn->mName, name, static_cast<int>(n)))
            return fn;
    }
    return nullptr;
}

bool XVexilExportTable::Matches(const XVexilExport& fn, const std::uint8_t* sig, std::size_t size) {
    if (!sig || size < 2 || sig[0] != fn.mReturnType || sig[1] != fn.mParamCount)
        return false;
    // With two parameters the signature takes four bytes, so a size of 3 fails here before the
    // loop could read past the end.
    if (size < 2u + sig[1])
        return false;
    for (int i = 0; i < fn.mParamCount; ++i)
        if (sig[2 + i] != fn.mParamTypes[static_cast<std::size_t>(i)])
            return false;
    return true;
}

bool XVexilExportTable::MatchesReturn(const XVexilExport& fn, int returnType) {
    return fn.mReturnType == returnType && fn.mParamCount == 0;
}
