#pragma once

#include "engine/script/object_writer.h"

#include <cstdint>
#include <string>
#include <vector>

// Collects, while the parser runs, everything that goes into a compiled image: the byte code,
// the tables and the debug lines. Code is generated in one pass with back-patching; the tables
// go straight into the image writer.
class XVexilOutput {
public:
    explicit XVexilOutput(int compileMode);

    /// Starts over for the next compilation; the buffers keep their capacity.
    void Reset(int compileMode);

    void EmitOpcode(int opcode);
    int AppendOperand(int32_t value); // returns the position of its first byte
    void Patch(int pos, int32_t value);
    int CodeLength() const { return static_cast<int>(mCode.size()); }
    /// Deepest value stack the code emitted so far can reach, counted in emission order.
    int MaxStackDepth() const { return mMaxDepth; }
    void OnNewLine(int line);

    int AddSysImport(const std::string& name, int returnType, std::span<const uint8_t> params);
    // Returns the offset of the new entry within the Functions data.
    int32_t AddFunction(const std::string& name, int32_t codeOffset);
    void AddExport(int32_t functionEntryOffset) {
        mWriter.AddExport(static_cast<uint32_t>(functionEntryOffset));
    }
    int AddVariable(const std::string& name, int type, int32_t value); // returns its index
    int VariableType(int index) const { return mVariableTypes[static_cast<size_t>(index)]; }
    int32_t AddStringConst(const std::string& text) {
        return static_cast<int32_t>(mWriter.AddString(text));
    }

    std::vector<uint8_t> Image();
    /// The image into `out`, whose capacity is reused.
    void WriteImage(std::vector<uint8_t>& out) const { mWriter.Write(mCode, out); }
    const std::vector<uint8_t>& Code() const { return mCode; }
    size_t StringCount() const { return mWriter.EntryCount(SComp_StringConsts); }

private:
    int mCompileMode;
    SObjectWriter mWriter;
    std::vector<int> mVariableTypes;
    std::vector<uint8_t> mCode;
    int mLine = 1;
    bool mLineStarted = false;
    int mDepth = 0;
    int mMaxDepth = 0;
};
