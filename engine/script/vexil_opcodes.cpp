/*
 * Builds the opcode information table from the shared instruction list and finds entries by number
 * or name.
 */
#include "engine/script/vexil_opcodes.h"

#include "engine/core/string_utils.h"
#include "engine/script/vexil_types.h"

namespace {
// Rows follow the enum's order, so the opcode is the index.
constexpr XVexilOpInfo kInfo[] = {
#define XVEXIL_INFO(name, operand, pops, pushes) {#name, operand != 0, pops, pushes},
    XVEXIL_OPCODES(XVEXIL_INFO)
#undef XVEXIL_INFO
};
} // namespace

const XVexilOpInfo* XVexilOpInfoOf(unsigned opcode) {
    return opcode < XOp_Count ? &kInfo[opcode] : nullptr;
}

int XVexilOpcodeByName(const char* name) {
    if (!name)
        return -1;
    for (unsigned i = 0; i < XOp_Count; ++i)
        if (EqualNoCase(kInfo[i].mName, name))
            return static_cast<int>(i);
    return -1;
}
