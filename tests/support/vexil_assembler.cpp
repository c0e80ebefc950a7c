/*
 * Appends instructions as bytes to mCode, while imports, strings, variables and functions go
 * straight to the writer. Labels and jumps meet only in Build, which fills in the jump targets,
 * hands the code to the writer and returns the image.
 */
#include "tests/support/vexil_assembler.h"

#include "engine/script/vexil_types.h"

#include <stdexcept>

int VexilAssembler::Import(const std::string& name, int returnType,
                           std::initializer_list<int> params) {
    // Kept in the order of the imports so that Call can look them up by index; an import added
    // through Writer() directly gets no entry here.
    mImports.emplace_back(returnType, static_cast<int>(params.size()));
    return mWriter.AddSysImport(name, returnType, params);
}

std::uint32_t VexilAssembler::String(const std::string& text) {
    return mWriter.AddString(text);
}

int VexilAssembler::Variable(const std::string& name, int type, std::uint32_t value) {
    return mWriter.AddVariable(name, type, value);
}

int VexilAssembler::Function(const std::string& name) {
    return mWriter.AddFunction(name, 0, {}, CodeSize());
}

void VexilAssembler::Label(const std::string& name) {
    mLabels[name] = CodeSize();
}

VexilAssembler& VexilAssembler::Op(XVexilOpcode op) {
    mCode.push_back(op);
    return *this;
}

VexilAssembler& VexilAssembler::Op(XVexilOpcode op, std::uint32_t operand) {
    mCode.push_back(op);
    SObjectWriter::PutU32(mCode, operand);
    return *this;
}

VexilAssembler& VexilAssembler::PushF(float value) {
    return Op(XOp_PushF, static_cast<std::uint32_t>(XVexilFromFloat(value)));
}

VexilAssembler& VexilAssembler::Jump(XVexilOpcode op, const std::string& label) {
    // Must come before Op: the operand starts one byte past the opcode about to be added, so a
    // jump at offset 10 is patched in bytes 11 to 14.
    mFixups.emplace_back(CodeSize() + 1, label);
    return Op(op, 0xFFFFFFFFu);
}

VexilAssembler& VexilAssembler::Call(int import) {
    auto [ret, count] = mImports.at(static_cast<std::size_t>(import));
    Op(XOp_PushI, static_cast<std::uint32_t>(count));
    return Op(static_cast<XVexilOpcode>(XOp_CallSysFunctionV + ret),
              static_cast<std::uint32_t>(import));
}

VexilAssembler& VexilAssembler::End() {
    return Op(XOp_ReturnV).Op(XOp_SitnSpin).Op(XOp_SitnSpin).Op(XOp_SitnSpin).Op(XOp_SitnSpin);
}

std::vector<std::uint8_t> VexilAssembler::Build() {
    for (const auto& [at, label] : mFixups) {
        auto it = mLabels.find(label);
        if (it == mLabels.end())
            throw std::runtime_error("undefined label " + label);
        // Lowest byte first: a label at 0x0123 is stored as 23 01 00 00.
        for (int i = 0; i < 4; ++i)
            mCode[at + static_cast<std::uint32_t>(i)] =
                static_cast<std::uint8_t>(it->second >> (8 * i));
    }
    if (mWriter.EntryCount(SComp_Code) == 0)
        mWriter.SetCode(mCode);
    return mWriter.Write();
}
