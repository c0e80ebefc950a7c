#pragma once
// Builds compiled script images from instruction lists, for tests that run the machine
// without the compiler. Labels may be used before they are placed.

#include "engine/script/object_writer.h"
#include "engine/script/vexil_opcodes.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class VexilAssembler {
public:
    explicit VexilAssembler(bool bare = true) : mWriter(bare) {}

    /// A SysImports entry; its index is what calls use.
    int Import(const std::string& name, int returnType, std::initializer_list<int> params);
    std::uint32_t String(const std::string& text);
    int Variable(const std::string& name, int type, std::uint32_t value);
    /// Starts a function at the current code offset.
    int Function(const std::string& name);
    void Label(const std::string& name);

    VexilAssembler& Op(XVexilOpcode op);
    VexilAssembler& Op(XVexilOpcode op, std::uint32_t operand);
    VexilAssembler& PushF(float value);
    /// A branch to a label, patched when the image is built.
    VexilAssembler& Jump(XVexilOpcode op, const std::string& label);
    /// PushI (parameter count) and the CallSysFunction matching the import's return type.
    VexilAssembler& Call(int import);
    /// ReturnV and the four zero bytes that end every compiled function.
    VexilAssembler& End();

    std::uint32_t CodeSize() const { return static_cast<std::uint32_t>(mCode.size()); }
    SObjectWriter& Writer() { return mWriter; }
    /// The image; code is only set when the writer holds none yet.
    std::vector<std::uint8_t> Build();

private:
    SObjectWriter mWriter;
    std::vector<std::uint8_t> mCode;
    std::map<std::string, std::uint32_t> mLabels;
    std::vector<std::pair<std::uint32_t, std::string>> mFixups;
    std::vector<std::pair<int, int>> mImports; // return type, parameter count
};
