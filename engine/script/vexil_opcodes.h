/*
 * Defines the script machine's opcodes through one macro list that takes another macro as its
 * argument. Expanded here it gives the enum; elsewhere the same list fills the table behind the
 * two lookup functions and the interpreter's jump table. An opcode's number is its position in the
 * list, which keeps all of these in one order.
 */
#pragma once
// The instruction set, listed once: every table below (enum, names, operand sizes, stack
// effects) is generated from this list so the machine, verifier, dump and assembler agree.
//
// X(name, hasOperand, pops, pushes). Calls pop their argument count and arguments, which the
// verifier takes from the import's signature; they are marked with pops = -1.

#include <cstdint>

// An operand is four bytes, lowest first, right after the opcode byte, so an instruction takes 1
// or 5 bytes. The stack counts must match what XVexilMachine::Run does: AddI pops 2 and pushes 1,
// so the depth falls by 1. Inserting or moving a line renumbers the opcodes behind it, and code
// built with the old numbers would then decode as different instructions. A new entry also needs
// its own XV_CASE in Run, because the jump table takes the address of a label for each name.
#define XVEXIL_OPCODES(X)                                                                          \
    X(SitnSpin, 0, 0, 0)                                                                           \
    X(Yield, 0, 0, 0)                                                                              \
    X(CallSysFunctionV, 1, -1, 1)                                                                  \
    X(CallSysFunctionI, 1, -1, 1)                                                                  \
    X(CallSysFunctionF, 1, -1, 1)                                                                  \
    X(CallSysFunctionS, 1, -1, 1)                                                                  \
    X(Branch, 1, 0, 0)     /* operand: offset from the start of the code */                        \
    X(BranchGoto, 1, 0, 0) /* a goto: falls through in immediate mode */                           \
    X(BranchIfZero, 1, 1, 0)                                                                       \
    X(BeginWait, 0, 0, 0)                                                                          \
    X(EndWait, 0, 0, 0) /* suspends while a wait of the block is pending */                        \
    X(ReturnV, 0, 0, 0)                                                                            \
    X(Fatal, 0, 0, 0)                                                                              \
    X(StoreI, 1, 1, 0)                                                                             \
    X(StoreF, 1, 1, 0)                                                                             \
    X(StoreS, 1, 1, 0)                                                                             \
    X(LoadI, 1, 0, 1)                                                                              \
    X(LoadF, 1, 0, 1)                                                                              \
    X(LoadS, 1, 0, 1)                                                                              \
    X(PushI, 1, 0, 1)                                                                              \
    X(PushF, 1, 0, 1)                                                                              \
    X(PushS, 1, 0, 1) /* a string-constant offset; GetString makes it an address */                \
    X(Pop, 0, 1, 0)                                                                                \
    X(AddI, 0, 2, 1)                                                                               \
    X(AddF, 0, 2, 1)                                                                               \
    X(SubtractI, 0, 2, 1)                                                                          \
    X(SubtractF, 0, 2, 1)                                                                          \
    X(MultiplyI, 0, 2, 1)                                                                          \
    X(MultiplyF, 0, 2, 1)                                                                          \
    X(DivideI, 0, 2, 1)                                                                            \
    X(DivideF, 0, 2, 1)                                                                            \
    X(NegateI, 0, 1, 1)                                                                            \
    X(NegateF, 0, 1, 1)                                                                            \
    X(IsEqualI, 0, 2, 1)                                                                           \
    X(IsEqualF, 0, 2, 1)                                                                           \
    X(IsNotEqualI, 0, 2, 1)                                                                        \
    X(IsNotEqualF, 0, 2, 1)                                                                        \
    X(IsGreaterI, 0, 2, 1)                                                                         \
    X(IsGreaterF, 0, 2, 1)                                                                         \
    X(IsLessI, 0, 2, 1)                                                                            \
    X(IsLessF, 0, 2, 1)                                                                            \
    X(IsGreaterEqualI, 0, 2, 1)                                                                    \
    X(IsGreaterEqualF, 0, 2, 1)                                                                    \
    X(IsLessEqualI, 0, 2, 1)                                                                       \
    X(IsLessEqualF, 0, 2, 1)                                                                       \
    X(IToF, 1, 0, 0) /* operand: depth below the top, 0 = top */                                   \
    X(FToI, 1, 0, 0)                                                                               \
    X(Modulo, 0, 2, 1)                                                                             \
    X(And, 0, 2, 1)                                                                                \
    X(Or, 0, 2, 1)                                                                                 \
    X(Not, 0, 1, 1)                                                                                \
    X(GetString, 0, 1, 1)                                                                          \
    X(DebugBreakpoint, 0, 0, 0)

// One byte wide because the machine fetches an opcode as a single byte. Numbering starts at 0 with
// SitnSpin, then Yield is 1 and CallSysFunctionV is 2. XOp_Count follows the last name, so it is
// the number of opcodes and the first value outside the set.
enum XVexilOpcode : std::uint8_t {
#define XVEXIL_ENUM(name, operand, pops, pushes) XOp_##name,
    XVEXIL_OPCODES(XVEXIL_ENUM)
#undef XVEXIL_ENUM
        XOp_Count
};
// Must change together with the list. It catches an added or lost line but not two swapped ones,
// since the count stays the same.
static_assert(XOp_Count == 53, "the instruction set has 53 opcodes");

// One row of the opcode table. Lookups return pointers into a static constant table, so they stay
// valid and are not freed by the caller.
struct XVexilOpInfo {
    // The name as it stands in the list, without the XOp_ prefix, such as AddI.
    const char* mName;
    // Tells code that walks the instructions whether to advance by 5 bytes or by 1.
    bool mHasOperand;
    // -1 is a mark and not a count, so test for it before doing depth arithmetic: a call with two
    // arguments really removes 3 cells, the count included. IToF and FToI show 0 yet need a cell
    // at their operand's depth.
    int mPops;
    // 1 for the void call too, since it leaves a filler cell.
    int mPushes;
};

/// Null for an opcode outside the set.
const XVexilOpInfo* XVexilOpInfoOf(unsigned opcode);
/// -1 when no opcode has that name (case-insensitive).
int XVexilOpcodeByName(const char* name);
