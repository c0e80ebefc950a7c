// The human-readable listing of a compiled image.

#include "engine/script/object_data.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_types.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {
const std::string kDashes(74, '-');

// The width is a minimum and not a limit: with width 4, 0x1A prints as "001A", while 0x12345 keeps
// its five digits. A 32-bit value has at most eight digits, so the buffer has room for the widths
// used here.
std::string Hex(std::uint32_t v, int width = 8) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", width, v);
    return buf;
}

// std::to_chars gives the shortest text that reads back as the same float, so 1.0f becomes "1". It
// writes no NUL, which is why the string is built up to r.ptr.
std::string FloatText(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// Assembles a little-endian value byte by byte, so it works at any alignment and on any host: 78
// 56 34 12 gives 0x12345678. The caller must have four readable bytes at p.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Relies on mParamCount being no larger than the nine slots of mParamTypes, since the loop indexes
// the array by that count.
std::string Signature(const SObjectData::NameSig& s) {
    std::string out = XVexilTypeName(s.mReturnType);
    out += ' ';
    out += s.mName;
    out += '(';
    if (s.mParamCount == 0)
        out += "void";
    for (int i = 0; i < s.mParamCount; ++i) {
        if (i)
            out += ", ";
        out += XVexilTypeName(s.mParamTypes[static_cast<std::size_t>(i)]);
    }
    out += ')';
    return out;
}

void Header(std::string& out, const SObjectData::ComponentHeader& h) {
    out += kDashes + "\nComponent   : " + std::string(h.mName) + "\n" + kDashes + "\n";
    out += "Extra offset: 0x" + Hex(h.mExtraOffset) + "\n";
    out += "Data offset : 0x" + Hex(h.mDataOffset) + "\n";
    out += "Data size   : 0x" + Hex(h.mDataSize) + "\n";
    out += "Data count  : 0x" + Hex(h.mCount) + "\n";
    out += "Data array  : ";
    if (h.mCount == 0)
        out += "<none>";
    for (std::size_t i = 0; i < h.mCount; ++i) {
        // Starts a new row after every eight offsets, so a ninth opens the second row. The 14
        // spaces match the width of the "Data array  : " label and keep the columns aligned.
        if (i && i % 8 == 0)
            out += ",\n" + std::string(14, ' ');
        else if (i)
            out += ", ";
        out += "0x" + Hex(h.Offset(i));
    }
    out += "\n";
}
} // namespace

// Appends to `out` without clearing it. The root header comes first, then the version block if the
// image has one, then the present components in id order.
void SObjectData::Dump(std::string& out) const {
    Header(out, mRoot);
    if (mHasVersion) {
        out += mBanner + "\n";
        // The major number is in the high 16 bits and the minor in the low 16, so a stored 5
        // prints as "0.5".
        out += "Version     : " + std::to_string(mVersion >> 16) + "." +
               std::to_string(mVersion & 0xFFFF) + "\n";
        char when[64];
        std::snprintf(when, sizeof when, "%02u/%02u/%04u %02u:%02u:%02u", mTime.mMonth, mTime.mDay,
                      mTime.mYear, mTime.mHour, mTime.mMinute, mTime.mSecond);
        out += std::string("Compiled    : ") + when + "\n";
        out += "Checksum    : 0x" + Hex(mChecksum) + "\n";
    }
    for (int id = 0; id < SComp_Count; ++id) {
        const ComponentHeader* h = Component(id);
        if (!h)
            continue;
        Header(out, *h);
        switch (id) {
        case SComp_SysImports:
        case SComp_VexilImports: {
            out += "Imports     :\n";
            const auto& list = id == SComp_SysImports ? mSysImports : mVexilImports;
            for (std::size_t i = 0; i < list.size(); ++i)
                out += "  " + std::to_string(i) + " - " + Signature(list[i]) + "\n";
            break;
        }
        case SComp_VexilExports:
            out += "Exports     :\n";
            // An export holds the data offset of a Functions entry, not a function index, so the
            // name is found by comparing with each mEntryOffset. An offset that matches no entry
            // prints nothing.
            for (std::uint32_t e : mExports)
                for (const Function& f : mFunctions)
                    if (f.mEntryOffset == e)
                        out += "  " + std::string(f.mSig.mName) + "\n";
            break;
        case SComp_StringConsts:
            out += "Strings     :\n";
            // Each text is printed up to its first NUL, which is the terminator AddString stores
            // after it.
            for (std::size_t i = 0; i < h->mCount; ++i)
                out += std::string("  \"") + (mpStrings + h->Offset(i)) + "\"\n";
            break;
        case SComp_Variables:
            out += "Variables   :\n";
            for (const Variable& v : mVariables) {
                out += std::string("  ") + XVexilTypeName(static_cast<int>(v.mType)) + " " +
                       std::string(v.mName) + " = ";
                // The meaning of the 32 stored bits depends on the type: a float, an offset into
                // the string constants, or otherwise a signed integer, so 0xFFFFFFFF prints as -1.
                // A string offset outside the data prints its number with empty text.
                if (v.mType == XVexilType_Float)
                    out += FloatText(XVexilToFloat(v.mValue));
                else if (v.mType == XVexilType_String)
                    out += "(" + std::to_string(v.mValue) + ") \"" +
                           (StringAt(v.mValue) ? StringAt(v.mValue) : "") + "\"";
                else
                    out += std::to_string(static_cast<std::int32_t>(v.mValue));
                out += "\n";
            }
            break;
        case SComp_Functions:
            out += "Functions   :\n";
            for (const Function& f : mFunctions)
                out += "  (" + std::to_string(f.mCodeOffset) + ") " + Signature(f.mSig) + "\n";
            break;
        case SComp_Code:
            out += "Disassembly :\n";
            for (std::size_t fi = 0; fi < mFunctions.size(); ++fi) {
                const Function& f = mFunctions[fi];
                out += "  " + std::to_string(fi) + " - " + std::string(f.mSig.mName) + "\n";
                std::uint32_t begin = f.mCodeOffset, end = begin + FunctionLength(int(fi));
                // Decodes from the function's start, since instructions are one or five bytes long
                // and their borders are known only by walking them. The second bound keeps each
                // opcode read inside the code.
                for (std::uint32_t pc = begin; pc < end && pc < mCodeSize;) {
                    const XVexilOpInfo* info = XVexilOpInfoOf(mpCode[pc]);
                    // Subtracting from mCodeSize cannot wrap because pc is below it, whereas pc +
                    // 5 could. An opcode whose operand would run past the end is listed as a
                    // single byte without one.
                    bool operand = info && info->mHasOperand && mCodeSize - pc >= 5;
                    // Positions are printed relative to the function, while branch operands below
                    // are shown exactly as stored.
                    out += "    " + Hex(pc - begin, 4) + "  " + Hex(mpCode[pc], 2);
                    if (operand)
                        for (int b = 1; b <= 4; ++b) {
                            out += ' ';
                            out += Hex(mpCode[pc + b], 2);
                        }
                    // Four operand bytes take 12 columns and the separator one more, so 13 spaces
                    // put the names of short instructions in the same column.
                    out += operand ? " " : std::string(13, ' ');
                    out += info ? info->mName : "?";
                    if (operand) {
                        std::uint32_t v = U32(mpCode + pc + 1);
                        out += ", ";
                        if (mpCode[pc] == XOp_Branch || mpCode[pc] == XOp_BranchIfZero)
                            out += "0x" + Hex(v);
                        else if (mpCode[pc] == XOp_PushF)
                            out += FloatText(XVexilToFloat(v)) + "f";
                        else
                            out += std::to_string(static_cast<std::int32_t>(v));
                    }
                    out += "\n";
                    // One opcode byte plus four operand bytes. An unknown opcode moves on by one
                    // byte, so the loop still advances.
                    pc += operand ? 5 : 1;
                }
            }
            break;
        case SComp_Debug:
            out += "Debug Lines :\n";
            for (const DebugLine& d : mDebug) {
                // FunctionAt gives -1 when no function starts at or before the offset; the
                // absolute offset then stands in for the relative one and the name is "?".
                // Otherwise code offset 130 in a function starting at 100 prints as 30.
                int fi = FunctionAt(d.mCodeOffset);
                std::uint32_t rel = fi >= 0
                                        ? d.mCodeOffset - mFunctions[std::size_t(fi)].mCodeOffset
                                        : d.mCodeOffset;
                out +=
                    "line " + std::to_string(d.mLine) + ", absolute offset " +
                    std::to_string(d.mCodeOffset) + ", (" + std::to_string(rel) + " relative to " +
                    (fi >= 0 ? std::string(mFunctions[std::size_t(fi)].mSig.mName) : "?") + ")\n";
            }
            break;
        default:
            break;
        }
    }
}
