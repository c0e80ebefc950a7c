/*
 * Builds one compiled image piece by piece as the parser calls in: opcodes and operands go into a
 * byte buffer, while imports, functions, variables and debug lines go straight to the image
 * writer. Positions tie the two together: an operand's position can be patched later, and a
 * function entry records its code offset. Each opcode also updates a running stack depth and its
 * peak. Image joins buffer and tables at the end, and Reset restores the starting state for
 * another run.
 */
#include "engine/script/vexil_output.h"

#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_types.h"
#include "platform/os/local_time.h"

#include <algorithm>

namespace {

// The fields are filled by position, and the day of the week comes before the day of the month.
SObjectTime LocalTimeNow() {
    plat::LocalTime t = plat::GetLocalTime();
    return SObjectTime{t.year, t.month,  t.dayOfWeek, t.day,
                       t.hour, t.minute, t.second,    t.milliseconds};
}

} // namespace

XVexilOutput::XVexilOutput(int compileMode)
    : mCompileMode(compileMode),
      mWriter(compileMode == XVexilCompile_Bare,
              compileMode == XVexilCompile_Bare ? SObjectTime{} : LocalTimeNow()) {
    mCode.reserve(64); // a snippet's whole code, so it is not grown byte by byte
}

// Each member goes back to its constructed state here; a new member needs a line too, or it would
// leak into the next compilation.
void XVexilOutput::Reset(int compileMode) {
    mCompileMode = compileMode;
    mWriter.Clear(compileMode == XVexilCompile_Bare,
                  compileMode == XVexilCompile_Bare ? SObjectTime{} : LocalTimeNow());
    mVariableTypes.clear();
    mCode.clear();
    mLine = 1;
    mLineStarted = false;
    mDepth = 0;
    mMaxDepth = 0;
}

void XVexilOutput::EmitOpcode(int opcode) {
    // The record is added before the opcode is pushed, so its offset is that of the line's first
    // opcode. A line that emits no opcode gets no record.
    if (mCompileMode == XVexilCompile_Debug && !mLineStarted) {
        mWriter.AddDebugLine(0, static_cast<uint32_t>(mCode.size()), static_cast<uint32_t>(mLine));
        mLineStarted = true;
    }
    // Statements leave the stack empty, so branches join at the depth the straight line has and
    // counting in emission order bounds what any path can reach.
    const XVexilOpInfo* info = XVexilOpInfoOf(static_cast<unsigned>(opcode));
    int pops = info ? info->mPops : 0;
    if (opcode >= XOp_CallSysFunctionV && opcode <= XOp_CallSysFunctionS) {
        // A call takes its arguments and their count, pushed just before it.
        std::size_t n = mCode.size();
        // The count is the operand of a PushI directly before the call, low byte first: 02 00 00
        // 00 gives 2, so 3 cells are popped, two arguments and the count. Without that PushI only
        // one is popped.
        int32_t count = 0;
        if (n >= 5 && mCode[n - 5] == XOp_PushI)
            for (int i = 0; i < 4; ++i)
                count |= static_cast<int32_t>(mCode[n - 4 + static_cast<std::size_t>(i)])
                         << (8 * i);
        pops = count + 1;
    }
    // Pops come off before pushes go on: at depth 3, 3 pops and 1 push leave 1, while the peak
    // stays 3.
    mDepth = std::max(0, mDepth - pops) + (info ? info->mPushes : 0);
    mMaxDepth = std::max(mMaxDepth, mDepth);
    mCode.push_back(static_cast<uint8_t>(opcode));
}

// Operands are stored low byte first, so 0x0102 becomes 02 01 00 00. The stack depth is not
// touched.
int XVexilOutput::AppendOperand(int32_t value) {
    int pos = CodeLength();
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        mCode.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return pos;
}

// Overwrites four bytes in place, so pos must be one that AppendOperand returned since the last
// Reset.
void XVexilOutput::Patch(int pos, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        mCode[static_cast<size_t>(pos + i)] = static_cast<uint8_t>(v >> (8 * i));
}

void XVexilOutput::OnNewLine(int line) {
    mLine = line;
    mLineStarted = false;
}

int XVexilOutput::AddSysImport(const std::string& name, int returnType,
                               std::span<const uint8_t> params) {
    SObjectWriter::Bytes& entry = mWriter.NewEntry(SComp_SysImports);
    SObjectWriter::PutName(entry, name);
    // The signature as PutSignature writes it, from the export's own byte types.
    entry.push_back(static_cast<uint8_t>(returnType));
    // The parameter count takes a single byte, which limits a signature to 255 parameters.
    entry.push_back(static_cast<uint8_t>(params.size()));
    entry.insert(entry.end(), params.begin(), params.end());
    return static_cast<int>(mWriter.EntryCount(SComp_SysImports) - 1);
}

int32_t XVexilOutput::AddFunction(const std::string& name, int32_t codeOffset) {
    uint32_t entryOffset = 0;
    mWriter.AddFunction(name, XVexilType_Void, {}, static_cast<uint32_t>(codeOffset), &entryOffset);
    return static_cast<int32_t>(entryOffset);
}

// The type list grows in step with the writer's table, so that VariableType can use the same
// index.
int XVexilOutput::AddVariable(const std::string& name, int type, int32_t value) {
    mVariableTypes.push_back(type);
    return mWriter.AddVariable(name, type, static_cast<uint32_t>(value));
}

std::vector<uint8_t> XVexilOutput::Image() {
    return mWriter.Write(mCode);
}
