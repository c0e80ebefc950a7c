/*
 * Turns a compiled script image, or text that a compile hook turns into one, into tables the
 * program can query. Read() keeps the bytes in mBuffer, checks the root header, then checks each
 * component header and its entries as it meets them. Checks between components come after that,
 * followed by the function index and, where needed, a walk over every reachable code path. Names,
 * strings and code are views and pointers into mBuffer, so they are valid only while that buffer
 * stays unchanged. The lookups at the end rely on the ordering that loading enforces.
 */
#include "engine/script/object_data.h"

#include "engine/core/assertion.h"
#include "engine/core/no_case_hash.h"
#include "engine/core/string_utils.h"
#include "engine/script/report_message.h"
#include "engine/script/reporter.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_types.h"

#include <algorithm>
#include <cstring>

namespace {
// The index is the component id: Read() turns a matching name's position into the SComp_ value
// that selects the parser. The order here must stay in step with that enum.
constexpr std::string_view kComponentNames[SComp_Count] = {
    "SysImports", "VexilImports", "VexilExports", "StringConsts",
    "Variables",  "Functions",    "Code",         "Debug"};

// Builds the value from single bytes, low byte first, so neither the alignment of `p` nor the byte
// order of the machine matters. Bytes 05 01 00 00 give 5 + 256 = 261. The caller must have checked
// that four bytes are there.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// The name in a 12-byte component name field, up to its first NUL.
std::string_view FieldName(const std::uint8_t* p) {
    std::size_t n = 0;
    // The limit of 12 comes first, so a name that fills the whole field without a NUL still ends
    // inside it.
    while (n < 12 && p[n])
        ++n;
    return std::string_view(reinterpret_cast<const char*>(p), n);
}

// Reads a name field and signature bytes from an entry; false when they do not fit or hold
// impossible values.
bool ParseNameSig(const std::uint8_t* p, std::size_t size, std::size_t& used,
                  SObjectData::NameSig& out, bool withSig) {
    if (size < 2)
        return false;
    // An entry starts with a 16-bit name length. A nonzero length is followed by the name and one
    // NUL; a zero length has no NUL at all, so an unnamed entry goes on at byte 2. "Foo" with two
    // parameters takes 2 + 3 + 1 + 2 + 2 = 10 bytes.
    std::uint16_t len = U16(p);
    std::size_t pos = 2;
    if (len) {
        if (size < pos + len + 1u || p[pos + len] != 0)
            return false;
        // A NUL inside the name would make its length disagree with what C string code sees, so
        // only the closing one is accepted.
        if (std::memchr(p + pos, 0, len))
            return false;
        out.mName = std::string_view(reinterpret_cast<const char*>(p + pos), len);
        pos += len + 1u;
    }
    if (withSig) {
        if (size < pos + 2)
            return false;
        out.mReturnType = p[pos];
        out.mParamCount = p[pos + 1];
        // The parameter count is limited before the loop below uses it to index mParamTypes, and
        // the type bytes must all lie inside the entry.
        if (out.mReturnType > XVexilType_String || out.mParamCount > 9 ||
            size < pos + 2 + out.mParamCount)
            return false;
        for (int i = 0; i < out.mParamCount; ++i) {
            std::uint8_t t = p[pos + 2 + static_cast<std::size_t>(i)];
            // Void is accepted as a return type but not as the type of a parameter.
            if (t < XVexilType_Int || t > XVexilType_String)
                return false;
            out.mParamTypes[static_cast<std::size_t>(i)] = t;
        }
        // mpSig keeps the raw signature, starting at the return type, so mSigSize is the two
        // leading bytes plus one for each parameter.
        out.mpSig = p + pos;
        out.mSigSize = 2u + out.mParamCount;
        pos += out.mSigSize;
    }
    // `used` is set only on success. Callers compare it with the entry's size, so stray bytes
    // after the signature are rejected.
    used = pos;
    return true;
}
} // namespace

const char* SComponentName(int id) {
    // data() can serve as a C string here because each view covers a whole string literal, which
    // ends in a NUL.
    return id >= 0 && id < SComp_Count ? kComponentNames[id].data() : "?";
}

// Without a reporter the text is dropped. Loading still fails in that case, because callers return
// false on their own and do not depend on the message being delivered.
void XVexilLoadContext::Report(int kind, const std::string& text) {
    if (!mpReporter)
        return;
    ZReportMessage msg(kind, ZSource_Launcher);
    msg << ZPart_Location << Location() << ZPart_Text << text;
    mpReporter->Report(msg);
}

// Gives "'name'" or "'name' in component 'Code'", depending on mComponent. The loading steps set
// and clear that field as they go, so a stale value would put the wrong component into a message.
std::string XVexilLoadContext::Location() const {
    std::string loc = "'" + mName + "'";
    if (!mComponent.empty())
        loc += " in component '" + mComponent + "'";
    return loc;
}

// Does not check `i` against mCount; the caller must. The offsets lie directly behind the fixed
// header and are relative to the component's data, not to the image.
std::uint32_t SObjectData::ComponentHeader::Offset(std::size_t i) const {
    return U32(mpStart + kSComponentHeaderSize + 4 * i);
}

std::size_t SObjectData::ComponentHeader::EntrySize(std::size_t i) const {
    if (i >= mCount)
        return 0;
    // An entry has no size of its own: it ends where the next one begins, and the last ends with
    // the data. Offsets 0, 10, 10 with 24 bytes of data give sizes 10, 0 and 14. The subtraction
    // cannot wrap because ParseHeader() refuses offsets that decrease or pass the end.
    std::uint32_t end = i + 1 < mCount ? Offset(i + 1) : mDataSize;
    return end - Offset(i);
}

SObjectData::SObjectData() = default;
SObjectData::~SObjectData() = default;

// The tables hold views and raw pointers into mBuffer, so they must be dropped together with it. A
// new member that points into the image has to be reset here too. Read() appends to the tables and
// refuses components already marked present, so an object that has been read needs this call
// before it is read again.
void SObjectData::Clear() {
    mName.clear();
    mBuffer.clear();
    mHasVersion = false;
    mVersion = 0;
    mChecksum = 0;
    mTime = {};
    mBanner.clear();
    mRoot = {};
    mComponents = {};
    mPresent = {};
    mSysImports.clear();
    mVexilImports.clear();
    mExports.clear();
    mVariables.clear();
    mFunctions.clear();
    mFunctionIndex.clear();
    mDebug.clear();
    mpCode = nullptr;
    mCodeSize = 0;
    mpStrings = nullptr;
    mStringsSize = 0;
    mMaxStackDepth = 0;
}

bool SObjectData::IsImage(const std::uint8_t* buffer, std::size_t size) {
    // The size test must come before the comparison, which reads nine bytes. Anything that fails
    // here is handed to the compile hook as source, if there is one.
    return buffer && size > 32 && std::memcmp(buffer, kSObjectMagic, 9) == 0;
}

namespace {
// Checks a component header against the bytes that hold it; fills `out` when it is sound.
bool ParseHeader(const std::uint8_t* start, std::size_t size, SObjectData::ComponentHeader& out) {
    // The entry count is set last: it is what says the offsets in the image may be read.
    out.mCount = 0;
    if (size < kSComponentHeaderSize)
        return false;
    out.mName = FieldName(start);
    out.mpStart = start;
    out.mExtraOffset = U32(start + 12);
    out.mDataOffset = U32(start + 16);
    out.mDataSize = U32(start + 20);
    const std::uint32_t count = U32(start + 24);
    // Negative fields are what the format itself calls corrupt; the rest keeps every later
    // read inside the component.
    if ((out.mExtraOffset | out.mDataOffset | out.mDataSize | count) & 0x80000000u)
        return false;
    // The order of these tests matters. The count is bounded by the bytes available first, so 4 *
    // count cannot overflow in the next test, and mDataOffset is known to be within `size` before
    // it is subtracted from it.
    if (count > (size - kSComponentHeaderSize) / 4 ||
        out.mExtraOffset != kSComponentHeaderSize + 4u * count ||
        out.mDataOffset < out.mExtraOffset || out.mDataOffset > size ||
        out.mDataSize > size - out.mDataOffset)
        return false;
    std::uint32_t prev = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t off = U32(start + kSComponentHeaderSize + 4u * i);
        // The offsets must start at 0 and never decrease. Equal neighbours are allowed and
        // describe an empty entry; the entry parsers decide whether that is acceptable.
        if (off > out.mDataSize || off < prev || (i == 0 && off != 0))
            return false;
        prev = off;
    }
    out.mCount = count;
    return true;
}
} // namespace

bool SObjectData::Read(const std::string& name, const std::uint8_t* buffer, std::size_t size,
                       XVexilLoadContext& ctx) {
    mName = name;
    ctx.mName = name;
    ctx.mComponent.clear();
    // -1 means that no stack depth was counted. It is reset before the compile hook gets the
    // context, so a count left from an earlier load cannot let this image skip VerifyCode().
    ctx.mCompiledMaxDepth = -1;
    if (IsImage(buffer, size)) {
        mBuffer.assign(buffer, buffer + size);
    } else if (ctx.mCompile) {
        // The hook writes the image straight into mBuffer, so compiled text and a loaded image go
        // through the same parsing below. When the hook fails, no further message is added here.
        if (!ctx.mCompile(name, buffer, size, ctx, mBuffer))
            return false;
        // A bare image of an empty program is only a root header, shorter than the loader's
        // threshold for telling images from text, so only the magic is checked here.
        if (mBuffer.size() < kSComponentHeaderSize ||
            std::memcmp(mBuffer.data(), kSObjectMagic, 9) != 0) {
            ctx.Report(ZReport_Fatal, "compiler produced no object data");
            return false;
        }
    } else {
        ctx.Report(ZReport_Error, "not compiled object data, and no compiler is available");
        return false;
    }
    // The buffer must not move from here on: everything below points into it.
    const std::uint8_t* base = mBuffer.data();
    if (!ParseHeader(base, mBuffer.size(), mRoot)) {
        ctx.Report(ZReport_Fatal, std::string("corrupt/invalid data in header for component '") +
                                      kSObjectMagic + "'");
        return false;
    }
    // The version block is optional and has no flag: it is present when there is a gap between the
    // end of the root's offset table and its data.
    mHasVersion = mRoot.mExtraOffset != mRoot.mDataOffset;
    if (mHasVersion) {
        if (mRoot.mDataOffset - mRoot.mExtraOffset < kSVersionBlockSize) {
            ctx.Report(ZReport_Fatal,
                       std::string("corrupt/invalid data in header for component '") +
                           kSObjectMagic + "'");
            return false;
        }
        // The block holds the version at byte 0, the checksum at 4, eight 16-bit time fields from
        // 8 to 23, and a banner from 24 that ends at its first NUL or after 80 characters.
        const std::uint8_t* v = base + mRoot.mExtraOffset;
        mVersion = U32(v);
        mChecksum = U32(v + 4);
        std::uint16_t* t[] = {&mTime.mYear,   &mTime.mMonth,       &mTime.mDayOfWeek,
                              &mTime.mDay,    &mTime.mHour,        &mTime.mMinute,
                              &mTime.mSecond, &mTime.mMilliseconds};
        for (int i = 0; i < 8; ++i)
            *t[i] = U16(v + 8 + 2 * i);
        const char* banner = reinterpret_cast<const char*>(v + 24);
        mBanner.assign(banner, std::find(banner, banner + 80, '\0'));
        if (mVersion != kSObjectVersion) {
            // The high half of the version is the major number and the low half the minor, so
            // 0x00010002 is reported as v1.2.
            ctx.Report(ZReport_Error, "file version of v" + std::to_string(mVersion >> 16) + "." +
                                          std::to_string(mVersion & 0xFFFF) +
                                          " not supported by TQ5 virtual machine v0.5");
            return false;
        }
    }

    for (std::uint32_t i = 0; i < mRoot.mCount; ++i) {
        const std::uint8_t* start = mRoot.Data() + mRoot.Offset(i);
        std::size_t entrySize = mRoot.EntrySize(i);
        // An entry too short for a name field gets an empty name. That matches no component, so
        // the entry is refused before anything reads its header.
        const std::string compName(entrySize >= 12 ? FieldName(start) : std::string_view());
        int id = -1;
        for (int c = 0; c < SComp_Count && id < 0; ++c)
            if (compName == kComponentNames[c])
                id = c;
        ctx.mComponent = compName;
        // A second component of the same kind would append to tables that are already filled and
        // shift the meaning of the indices in the code, so it ends the load.
        if (id >= 0 && mPresent[static_cast<std::size_t>(id)]) {
            ctx.Report(ZReport_Error, "duplicate component '" + compName + "' in object data");
            return false;
        }
        if (id >= 0 && !ReadComponent(id, start, entrySize, ctx)) {
            ctx.Report(ZReport_Fatal,
                       "corrupt/invalid data in header for component '" + compName + "'");
            // A known component with a bad header falls through to the next test, so it is
            // reported twice: once as corrupt and once as unrecognized. Either way the load ends
            // there.
            id = -1;
        }
        if (id < 0) {
            ctx.Report(ZReport_Warning, "unrecognized component '" + compName + "' in object data");
            return false;
        }
        if (!ParseEntries(id, ctx))
            return false;
    }
    ctx.mComponent.clear();
    // Components may come in any order, so checks that compare one with another wait until all
    // have been parsed.
    if (!VerifyTables(ctx))
        return false;
    IndexFunctions();
    // Code this process just compiled is sound by construction and the compiler counted its
    // stack; only images from files and saves are untrusted and walked path by path.
    const int compiled = ctx.mCompiledMaxDepth;
    // A count above the limit is not accepted as it stands: VerifyCode() then measures the depth
    // itself and reports the place where the stack grows too deep.
    if (compiled < 0 || compiled > kSMaxStackDepth)
        return VerifyCode(ctx);
#ifndef NDEBUG
    if (!VerifyCode(ctx))
        return false;
    VX_ASSERT(compiled >= mMaxStackDepth, "The compiler counted less stack than the code uses");
#endif
    // Where VerifyCode() ran just above, it stored its own measurement. The compiler's count
    // replaces it, so builds with and without that check end up with the same depth.
    mMaxStackDepth = compiled;
    return true;
}

bool SObjectData::ReadComponent(int id, const std::uint8_t* start, std::size_t size,
                                XVexilLoadContext&) {
    ComponentHeader& h = mComponents[static_cast<std::size_t>(id)];
    if (!ParseHeader(start, size, h))
        return false;
    // Set only once the header has passed, so a present component always has offsets that may be
    // followed.
    mPresent[static_cast<std::size_t>(id)] = true;
    return true;
}

bool SObjectData::ParseEntries(int id, XVexilLoadContext& ctx) {
    const ComponentHeader& h = mComponents[static_cast<std::size_t>(id)];
    // Always returns false, so that a case can report an entry and leave in one statement.
    auto bad = [&](std::size_t i) {
        ctx.Report(ZReport_Error, "corrupt/invalid data in entry " + std::to_string(i) +
                                      " of component '" + std::string(h.mName) + "'");
        return false;
    };
    for (std::size_t i = 0; i < h.mCount; ++i) {
        const std::uint8_t* p = h.Data() + h.Offset(i);
        std::size_t size = h.EntrySize(i), used = 0;
        switch (id) {
        case SComp_SysImports:
        case SComp_VexilImports: {
            NameSig s;
            // The entry must be used up exactly. The order of entries is kept because call
            // instructions name a system import by its index.
            if (!ParseNameSig(p, size, used, s, true) || used != size)
                return bad(i);
            (id == SComp_SysImports ? mSysImports : mVexilImports).push_back(s);
            break;
        }
        case SComp_VexilExports:
            if (size != 4)
                return bad(i);
            mExports.push_back(U32(p));
            break;
        case SComp_StringConsts:
            // Each string brings its own NUL, and an empty string is that one byte. Nothing is
            // stored per entry, since strings are addressed by their offset into the component's
            // data.
            if (size == 0 || p[size - 1] != 0)
                return bad(i);
            break;
        case SComp_Variables: {
            NameSig s;
            // Two 32-bit values follow the name: the type and the initial value. For a string
            // variable the value is an offset into the string constants, which VerifyTables()
            // checks later.
            if (!ParseNameSig(p, size, used, s, false) || size != used + 8)
                return bad(i);
            Variable v{s.mName, U32(p + used), U32(p + used + 4)};
            if (v.mType < XVexilType_Int || v.mType > XVexilType_String)
                return bad(i);
            mVariables.push_back(v);
            break;
        }
        case SComp_Functions: {
            Function f;
            if (!ParseNameSig(p, size, used, f.mSig, true) || size != used + 4)
                return bad(i);
            f.mCodeOffset = U32(p + used);
            // Exports refer to a function by where its entry lies in this component, not by index
            // or code offset, so that position is kept.
            f.mEntryOffset = h.Offset(i);
            // Code offsets must not decrease: FunctionLength() subtracts neighbours and
            // FunctionAt() takes the last function that starts early enough. Equal offsets pass,
            // and the earlier function then has length 0.
            if (!mFunctions.empty() && f.mCodeOffset < mFunctions.back().mCodeOffset)
                return bad(i);
            mFunctions.push_back(f);
            break;
        }
        case SComp_Code:
            // All functions share one block of code. A component without entries never gets here
            // and leaves mpCode null, which VerifyCode() catches if there are functions.
            if (h.mCount != 1)
                return bad(i);
            mpCode = p;
            mCodeSize = static_cast<std::uint32_t>(size);
            break;
        case SComp_Debug:
            if (size != 12)
                return bad(i);
            mDebug.push_back({U32(p), U32(p + 4), U32(p + 8)});
            break;
        default:
            break;
        }
    }
    if (id == SComp_StringConsts) {
        mpStrings = reinterpret_cast<const char*>(h.Data());
        mStringsSize = h.mDataSize;
        // When there are entries, the last one ends exactly here and has been checked already.
        // This test covers data that comes without any entry, so a string read from any offset
        // still meets a NUL inside the component.
        if (mStringsSize && h.Data()[mStringsSize - 1] != 0)
            return bad(0);
    }
    return true;
}

namespace {
// What the verifier knows about a stack cell: a plain value, a string pointer, or something that
// differs between paths. Integers and floats are both kBits. Uses that need a string test for
// kPtr, so a kMixed cell is refused there.
enum : std::uint8_t { kBits = 0, kPtr = 1, kMixed = 2 };

// Per instruction: whether a path has reached it and where its stack cell types lie in the
// verifier's one shared buffer (one per cell, bottom first). A state's depth never changes once
// set, so the cells of every instruction are appended once and then only edited in place.
struct FlowState {
    bool mStart = false;  // an instruction begins here
    bool mTarget = false; // a branch or a function entry leads here
    // Set when the instruction is first queued; from then on mFirst and mDepth are fixed.
    bool mSeen = false;
    // An index rather than a pointer, because the shared buffer may move when it grows. The zero
    // defaults also serve function entries, which start with an empty stack.
    std::uint32_t mFirst = 0;
    std::uint32_t mDepth = 0;
};
} // namespace

bool SObjectData::VerifyTables(XVexilLoadContext& ctx) {
    for (std::size_t i = 0; i < mVariables.size(); ++i)
        if (mVariables[i].mType == XVexilType_String && !StringAt(mVariables[i].mValue)) {
            ctx.mComponent = kComponentNames[SComp_Variables];
            ctx.Report(ZReport_Error, "string variable '" + std::string(mVariables[i].mName) +
                                          "' has no string constant at offset " +
                                          std::to_string(mVariables[i].mValue));
            return false;
        }
    if (!mExports.empty()) {
        // An export must hit the start of a function entry exactly. If the first entry is 10 bytes
        // long, the second begins at 10: an export of 10 names it, while 12 is refused.
        for (std::uint32_t e : mExports)
            if (std::none_of(mFunctions.begin(), mFunctions.end(),
                             [&](const Function& f) { return f.mEntryOffset == e; })) {
                ctx.mComponent = kComponentNames[SComp_VexilExports];
                ctx.Report(ZReport_Error,
                           "export names no function entry at offset " + std::to_string(e));
                return false;
            }
    }
    return true;
}

// Proves stack use in three passes. The first marks where instructions begin, the second marks
// branch targets, and the third follows every path from every function entry with a model of the
// cell types. Later passes read operands without bounds checks because the first has shown that
// they fit. On success mMaxStackDepth is the largest depth seen after any instruction.
bool SObjectData::VerifyCode(XVexilLoadContext& ctx) {
    ctx.mComponent = kComponentNames[SComp_Code];
    auto fail = [&](std::uint32_t at, const std::string& why) {
        ctx.Report(ZReport_Error, "invalid code at offset " + std::to_string(at) + ": " + why);
        return false;
    };
    // With no function there is no entry point, so any code present is left unexamined.
    if (mFunctions.empty()) {
        ctx.mComponent.clear();
        return true;
    }
    if (!mpCode || mCodeSize == 0)
        return fail(0, "functions without code");

    // Instruction boundaries by linear decoding; every target must be one of them.
    std::vector<FlowState> state(mCodeSize);
    for (std::uint32_t pc = 0; pc < mCodeSize;) {
        const XVexilOpInfo* info = XVexilOpInfoOf(mpCode[pc]);
        if (!info)
            return fail(pc, "unknown opcode " + std::to_string(mpCode[pc]));
        state[pc].mStart = true;
        // An instruction is one opcode byte, with a 32-bit operand behind it if it takes one. One
        // with an operand at offset 0 fills bytes 0 to 4, so the next begins at 5 and a branch to
        // 3 is refused.
        std::uint32_t len = info->mHasOperand ? 5u : 1u;
        if (len > mCodeSize - pc)
            return fail(pc, "operand runs past the end of the code");
        pc += len;
    }
    for (const Function& f : mFunctions)
        if (f.mCodeOffset >= mCodeSize || !state[f.mCodeOffset].mStart)
            return fail(f.mCodeOffset, "function '" + std::string(f.mSig.mName) +
                                           "' does not start on an instruction");

    std::vector<std::uint8_t> cells;
    cells.reserve(4 * std::size_t{mCodeSize});
    std::vector<std::uint32_t> work;
    work.reserve(16);
    // Every target must be known before paths are followed, because the check of a system call
    // asks whether any branch, even one further down, leads to it.
    for (std::uint32_t pc = 0; pc < mCodeSize;) {
        std::uint8_t op = mpCode[pc];
        std::uint32_t len = XVexilOpInfoOf(op)->mHasOperand ? 5u : 1u;
        if (op == XOp_Branch || op == XOp_BranchGoto || op == XOp_BranchIfZero) {
            std::uint32_t t = U32(mpCode + pc + 1);
            if (t >= mCodeSize || !state[t].mStart)
                return fail(pc, "branch to " + std::to_string(t) + " is not an instruction");
            state[t].mTarget = true;
        }
        pc += len;
    }
    for (const Function& f : mFunctions) {
        state[f.mCodeOffset].mTarget = true;
        // Functions that share a code offset are queued once. An entry begins with depth 0, so
        // code that reaches it with cells on the stack fails the depth comparison in flowTo.
        if (!state[f.mCodeOffset].mSeen) {
            state[f.mCodeOffset].mSeen = true;
            work.push_back(f.mCodeOffset);
        }
    }

    int maxDepth = 0;
    // Hands the stack after one instruction to the one that follows it. The first arrival records
    // the types and queues the instruction; later ones must have the same depth and are merged
    // into the record.
    auto flowTo = [&](std::uint32_t from, std::uint32_t to,
                      const std::vector<std::uint8_t>& types) -> bool {
        // Only falling through can get here with such an offset, since branch targets were checked
        // in the second pass.
        if (to >= mCodeSize)
            return fail(from, "execution runs past the end of the code");
        FlowState& s = state[to];
        if (!s.mSeen) {
            s.mSeen = true;
            s.mFirst = static_cast<std::uint32_t>(cells.size());
            s.mDepth = static_cast<std::uint32_t>(types.size());
            cells.insert(cells.end(), types.begin(), types.end());
            work.push_back(to);
            return true;
        }
        if (s.mDepth != types.size())
            return fail(to, "stack depth differs between paths (" + std::to_string(s.mDepth) +
                                " and " + std::to_string(types.size()) + ")");
        // A cell that was kBits on one path and kPtr on another becomes kMixed, and the
        // instruction is queued again to carry that onward. A cell can change only once, so loops
        // in the script cannot keep the work list filled forever.
        bool changed = false;
        std::uint8_t* known = cells.data() + s.mFirst;
        for (std::size_t i = 0; i < types.size(); ++i)
            if (known[i] != types[i] && known[i] != kMixed) {
                known[i] = kMixed;
                changed = true;
            }
        if (changed)
            work.push_back(to);
        return true;
    };

    std::vector<std::uint8_t> t;
    t.reserve(16);
    while (!work.empty()) {
        std::uint32_t pc = work.back();
        work.pop_back();
        const std::uint8_t* known = cells.data() + state[pc].mFirst;
        // Works on a copy, because the recorded cells describe the state before the instruction,
        // and because flowTo may grow `cells`, which would leave `known` dangling.
        t.assign(known, known + state[pc].mDepth);
        std::uint8_t op = mpCode[pc];
        const XVexilOpInfo* info = XVexilOpInfoOf(op);
        std::uint32_t operand = info->mHasOperand ? U32(mpCode + pc + 1) : 0;
        std::uint32_t next = pc + (info->mHasOperand ? 5u : 1u);
        auto need = [&](std::size_t n) {
            return t.size() >= n ? true
                                 : fail(pc, std::string(info->mName) + " needs " +
                                                std::to_string(n) + " stack cells");
        };
        bool fallsThrough = true;
        switch (op) {
        case XOp_CallSysFunctionV:
        case XOp_CallSysFunctionI:
        case XOp_CallSysFunctionF:
        case XOp_CallSysFunctionS: {
            if (operand >= mSysImports.size())
                return fail(pc, "system import " + std::to_string(operand) + " does not exist");
            const NameSig& imp = mSysImports[operand];
            // Works because the four call opcodes are numbered in the order of the return types,
            // starting with void. The two enums must stay in step.
            if (imp.mReturnType != op - XOp_CallSysFunctionV)
                return fail(pc, std::string(info->mName) + " does not match the return type of '" +
                                    std::string(imp.mName) + "'");
            // The argument count is pushed right before the call; a call that other code
            // jumps to could see any count, so it may not be a branch target.
            if (state[pc].mTarget || pc < 5 || !state[pc - 5].mStart ||
                mpCode[pc - 5] != XOp_PushI ||
                U32(mpCode + pc - 4) != static_cast<std::uint32_t>(imp.mParamCount))
                return fail(pc, "call of '" + std::string(imp.mName) +
                                    "' is not preceded by its argument count");
            std::size_t n = static_cast<std::size_t>(imp.mParamCount);
            // The call takes its arguments and the count on top of them. With two arguments and
            // five cells, `first` is 5 - 1 - 2 = 2: the arguments are cells 2 and 3 and the count
            // is cell 4. The stack is cut to two cells and the result makes three. A void call
            // leaves a cell as well.
            if (!need(n + 1))
                return false;
            std::size_t first = t.size() - 1 - n;
            for (std::size_t a = 0; a < n; ++a)
                if (imp.mParamTypes[a] == XVexilType_String && t[first + a] != kPtr)
                    return fail(pc, "argument " + std::to_string(a + 1) + " of '" +
                                        std::string(imp.mName) + "' is not a string");
            t.resize(first);
            t.push_back(op == XOp_CallSysFunctionS ? kPtr : kBits);
            break;
        }
        case XOp_Branch:
            fallsThrough = false;
            if (!flowTo(pc, operand, t))
                return false;
            break;
        case XOp_BranchGoto:
            // Unlike XOp_Branch, this also goes on to the next instruction, so both places receive
            // the same stack.
            if (!flowTo(pc, operand, t))
                return false;
            break;
        case XOp_BranchIfZero:
            if (!need(1))
                return false;
            // The condition is popped before the state is passed on, so the target and the next
            // instruction both see the stack without it.
            t.pop_back();
            if (!flowTo(pc, operand, t))
                return false;
            break;
        case XOp_ReturnV:
        case XOp_Fatal:
        case XOp_DebugBreakpoint:
            // The path ends here, so cells still on the stack are not examined.
            fallsThrough = false;
            break;
        case XOp_StoreI:
        case XOp_StoreF:
        case XOp_StoreS:
        case XOp_LoadI:
        case XOp_LoadF:
        case XOp_LoadS: {
            if (operand >= mVariables.size())
                return fail(pc, "variable " + std::to_string(operand) + " does not exist");
            bool isString = op == XOp_StoreS || op == XOp_LoadS;
            // Only string against non-string is told apart; an integer access to a float variable
            // passes.
            if (isString != (mVariables[operand].mType == XVexilType_String))
                return fail(pc, std::string(info->mName) + " does not match the type of '" +
                                    std::string(mVariables[operand].mName) + "'");
            // Tells stores from loads by number, which needs the three store opcodes to come
            // before the three loads.
            if (op <= XOp_StoreS) {
                if (!need(1))
                    return false;
                if (isString && t.back() != kPtr)
                    return fail(pc, "StoreS of a value that is not a string");
                t.pop_back();
            } else {
                t.push_back(isString ? kPtr : kBits);
            }
            break;
        }
        case XOp_PushS:
            if (!StringAt(operand))
                return fail(pc, "no string constant at offset " + std::to_string(operand));
            // What is pushed is the constant's offset, a plain number. It counts as a string only
            // after XOp_GetString has replaced it with a pointer.
            t.push_back(kBits);
            break;
        case XOp_IToF:
        case XOp_FToI:
            // The operand counts cells down from the top, with 0 being the top one. On an empty
            // stack even 0 is refused.
            if (operand >= t.size())
                return fail(pc, std::string(info->mName) + " depth " + std::to_string(operand) +
                                    " is below the stack");
            t[t.size() - 1 - operand] = kBits;
            break;
        case XOp_GetString:
            if (!need(1))
                return false;
            t.back() = kPtr;
            break;
        default:
            if (!need(static_cast<std::size_t>(info->mPops)))
                return false;
            // The other opcodes are described fully by their pop and push counts, and none of
            // their results counts as a string.
            t.resize(t.size() - static_cast<std::size_t>(info->mPops));
            for (int k = 0; k < info->mPushes; ++k)
                t.push_back(kBits);
            break;
        }
        if (static_cast<int>(t.size()) > kSMaxStackDepth)
            return fail(pc, "stack deeper than " + std::to_string(kSMaxStackDepth) + " cells");
        maxDepth = std::max(maxDepth, static_cast<int>(t.size()));
        if (fallsThrough && !flowTo(pc, next, t))
            return false;
    }
    mMaxStackDepth = maxDepth;
    ctx.mComponent.clear();
    return true;
}

namespace {
// Below this many functions a scan of the names is as quick as the index.
constexpr std::size_t kIndexedFunctions = 8;
} // namespace

void SObjectData::IndexFunctions() {
    mFunctionIndex.clear();
    // An empty index is the sign for FindFunction() to scan the names instead. The index holds
    // positions in mFunctions, so it must be rebuilt whenever that table changes.
    if (mFunctions.size() < kIndexedFunctions)
        return;
    mFunctionIndex.reserve(mFunctions.size());
    for (std::size_t i = 0; i < mFunctions.size(); ++i)
        mFunctionIndex.emplace_back(NoCaseHash{}(mFunctions[i].mSig.mName),
                                    static_cast<std::uint32_t>(i));
    // Equal hashes keep function order, so the first of equal names is found first.
    std::sort(mFunctionIndex.begin(), mFunctionIndex.end());
}

// Ignores case and returns the lowest matching index, or -1, by either route.
int SObjectData::FindFunction(std::string_view name) const {
    if (mFunctionIndex.empty()) {
        for (std::size_t i = 0; i < mFunctions.size(); ++i)
            if (EqualNoCase(mFunctions[i].mSig.mName, name))
                return static_cast<int>(i);
        return -1;
    }
    const std::size_t hash = NoCaseHash{}(name);
    // Pairing the hash with 0 finds the first entry with that hash, since no function index is
    // smaller. Different names can share a hash, so each candidate's name is still compared.
    auto it = std::lower_bound(mFunctionIndex.begin(), mFunctionIndex.end(),
                               std::pair<std::size_t, std::uint32_t>(hash, 0));
    for (; it != mFunctionIndex.end() && it->first == hash; ++it)
        if (EqualNoCase(mFunctions[it->second].mSig.mName, name))
            return static_cast<int>(it->second);
    return -1;
}

// Gives the last function that starts at or before `offset`. With starts at 0, 20 and 35, offset
// 25 gives 1, and anything from 35 up gives 2, even past the end of the code. It is -1 only when
// no function starts early enough.
int SObjectData::FunctionAt(std::uint32_t offset) const {
    int found = -1;
    for (std::size_t i = 0; i < mFunctions.size(); ++i)
        if (mFunctions[i].mCodeOffset <= offset)
            found = static_cast<int>(i);
    return found;
}

std::uint32_t SObjectData::FunctionLength(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= mFunctions.size())
        return 0;
    // A function runs up to the start of the next one, and the last up to the end of the code.
    // Starts at 0, 20 and 35 in 50 bytes of code give lengths 20, 15 and 15.
    std::uint32_t begin = mFunctions[static_cast<std::size_t>(index)].mCodeOffset;
    std::uint32_t end = static_cast<std::size_t>(index) + 1 < mFunctions.size()
                            ? mFunctions[static_cast<std::size_t>(index) + 1].mCodeOffset
                            : mCodeSize;
    return end - begin;
}

// Uses only records of kind 0 and takes the last match in table order, which is the nearest line
// when the records follow the code. Without a match the result is -1.
int SObjectData::LineAt(std::uint32_t offset) const {
    int line = -1;
    for (const DebugLine& d : mDebug)
        if (d.mKind == 0 && d.mCodeOffset <= offset)
            line = static_cast<int>(d.mLine);
    return line;
}
