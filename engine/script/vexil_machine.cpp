/*
 * Interprets compiled script functions on a stack of cells. Start binds one function of a program
 * image. Step refuses idle, waiting or re-entrant calls, lets Run execute until a yield, return,
 * error or stop, and then ends a finished run through Complete or a failed one through Reset.
 * Exported functions are called through SystemCall, and since a handler may stop or restart this
 * very machine, mRunSerial tells the outer calls whether the run is still theirs. Between runs the
 * position lives in mContext.mIp and mTop; inside Run it is held in locals that are written back
 * before each handler call and at the common exit.
 */
#include "engine/script/vexil_machine.h"

#include "engine/script/object_data.h"
#include "engine/script/vexil_engine.h"
#include "engine/script/vexil_export.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_program.h"

#include <array>
#include <climits>
#include <cmath>

// Machines are never saved: no factory and no member callback.
namespace {
GRuntimeClass* const kMachineBases[] = {&BroadcastTarget::sRuntimeClass};
} // namespace

GRuntimeClass XVexilMachine::sRuntimeClass("XVexilMachine", 1, sizeof(XVexilMachine), 500, nullptr,
                                           nullptr, nullptr, 1, kMachineBases);

namespace {
// Machine serials start at 0 and skip 0 once they wrap.
std::uint16_t sNextMachineSerial = 0;

// Builds the value byte by byte, lowest first, so an operand needs no alignment and reads the same
// on any host: 01 02 00 00 gives 0x201, or 513.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// A plain cast of NaN or an out-of-range float is undefined in C++, so those cases are settled
// first: NaN gives 0, 3e9 gives INT32_MAX, and -2.7 truncates to -2.
std::int32_t FloatToInt(float f) {
    if (std::isnan(f))
        return 0;
    // 2^31 is exact as a float while INT32_MAX is not, so >= catches the first float that no
    // longer fits.
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(f);
}
} // namespace

// mIp may equal the function's end, because the pointer already stands past the instruction being
// executed, even when that is the last one.
bool XVexilContext::IsValid() const {
    if (!mpMachine || !mpProgram || !mCodeBase || mCodeSize < 0 || mFunctionLength < 0)
        return false;
    if (mFunctionStart < mCodeBase || mFunctionStart + mFunctionLength > mCodeBase + mCodeSize)
        return false;
    return mIp >= mFunctionStart && mIp <= mFunctionStart + mFunctionLength;
}

void XVexilContext::Clear() {
    // Start does not set the machine pointer again, so losing it here would make IsValid fail for
    // every later run.
    XVexilMachine* machine = mpMachine;
    *this = {};
    mpMachine = machine;
}

XVexilMachine::XVexilMachine(XVexilEngine* engine) : mpEngine(engine), mSerial(sNextMachineSerial) {
    // After 0xFFFF comes 1, so serials repeat once the counter has wrapped and do not identify a
    // machine for good.
    sNextMachineSerial =
        sNextMachineSerial == 0xFFFF ? 1 : static_cast<std::uint16_t>(sNextMachineSerial + 1);
    // Script threads are not saved (the game starts its scripts again), and a class without a
    // factory in a save would fail its load.
    sRuntimeClass.AddInstance(this)->mKind = kInstanceGhost;
    mContext.mpMachine = this;
    mStack.resize(20);
}

XVexilMachine::~XVexilMachine() {
    sRuntimeClass.RemoveInstance(this);
    // Leaving a host's broadcast list is the host's business once the machine is gone.
    if (mpHost)
        XVexilEngine::DetachFromHost(mpHost, this);
}

// A missing program or image, or an index outside the function table, returns before any state
// changes and posts no completion.
void XVexilMachine::Start(XVexilProgram* program, int function, const GNotification* completion,
                          ParentControl* host, bool hosted) {
    const SObjectData* image = program ? program->GetImage() : nullptr;
    if (!image || function < 0 || static_cast<std::size_t>(function) >= image->Functions().size())
        return;
    // Bumped before the state is replaced, so that a Step or SystemCall further up the call stack
    // knows its run is over.
    ++mRunSerial;
    mpProgram = program;
    mFunction = function;
    mContext.Clear();
    mContext.mpProgram = program;
    // These pointers lead straight into the image's code, so the image must stay in place while
    // the run lasts.
    mContext.mCodeBase = image->Code();
    mContext.mCodeSize = static_cast<std::int32_t>(image->CodeSize());
    mContext.mFunctionStart =
        image->Code() + image->Functions()[static_cast<std::size_t>(function)].mCodeOffset;
    mContext.mFunctionLength = static_cast<std::int32_t>(image->FunctionLength(function));
    mContext.mIp = mContext.mFunctionStart;
    // The verified image bounds the stack, so the interpreter never grows it mid-run.
    std::size_t need = static_cast<std::size_t>(image->GetMaxStackDepth()) + 1;
    // The stack only grows: a depth of 25 needs 26 cells and enlarges the first 20, a depth of 10
    // leaves them. Run holds raw pointers into the vector, which a resize would invalidate.
    if (mStack.size() < need)
        mStack.resize(need);
    // -1 means an empty stack; old cells keep their contents but are written before they are read
    // again.
    mTop = -1;
    mWaits.clear();
    mWaiting = mInWaitBlock = false;
    mCompletion = completion ? *completion : GNotification();
    // Immediate mode is switched off by every successful Start, so a caller that wants it must set
    // it afterwards.
    mImmediate = false;
    mState = kRunning;
    // Complete takes this reference back.
    ++program->mReferences;
    program->Touch(XVexilEngine::Now());
    if (hosted)
        AttachToHost(host ? host : XVexilEngine::CurrentLayer());
}

// The old host is left before the new one is joined, so the machine is on one list at most. A null
// host only detaches.
void XVexilMachine::AttachToHost(ParentControl* host) {
    if (mpHost)
        XVexilEngine::DetachFromHost(mpHost, this);
    mpHost = host;
    if (host)
        XVexilEngine::AttachToHost(host, this);
}

void XVexilMachine::OnUpdate(int) {
    Step();
}

int XVexilMachine::Step() {
    if (!mpProgram)
        return 0;
    mpProgram->Touch(XVexilEngine::Now());
    // mActive stops a handler that calls back into Step while Run is on the call stack. In all of
    // these cases nothing is executed and kYield is reported.
    if (mState != kRunning || (mWaiting && !mImmediate) || mActive)
        return kYield;
    std::uint32_t run = mRunSerial;
    int result = Run();
    if (run != mRunSerial)
        return result; // a handler stopped or restarted this machine; that run owns the state
    // kStopped arrives here only with an unchanged serial, for example when a handler set the
    // state to idle through SetState.
    switch (result) {
    case kYield:
        break;
    case kReturn:
    case kStopped:
        mState = kIdle;
        break;
    default:
        mState = kFailed;
        break;
    }
    // Reset puts the state back to kIdle, so a caller learns of a failure from the returned result
    // and not from GetState.
    if (mState == kFailed)
        Reset();
    else if (result == kReturn)
        Complete();
    return result;
}

void XVexilMachine::Complete() {
    // Copied and cleared before posting, so the same completion cannot be posted a second time if
    // the post leads back into this machine.
    GNotification completion = mCompletion;
    mCompletion.Clear();
    XVexilEngine::PostNotify(completion);
    if (mpProgram && mpProgram->mReferences > 0)
        --mpProgram->mReferences;
    // A null program is what makes Step return 0 and a further Reset do nothing.
    mpProgram = nullptr;
    mFunction = -1;
    AttachToHost(nullptr);
}

// Safe to repeat in effect: without a program it returns at once and posts nothing. mActive is
// left alone, since a Run that is still on the call stack clears it on its way out.
void XVexilMachine::Reset() {
    if (!mpProgram)
        return;
    ++mRunSerial;
    mContext.Clear();
    mTop = -1;
    // Only pending waits are withdrawn from the engine, and this must come before the list with
    // their handles is cleared.
    if (mpEngine)
        for (const WaitRecord& w : mWaits)
            if (!w.mDone)
                mpEngine->DetachWait(w.mHandle, this);
    mWaits.clear();
    mWaiting = mInWaitBlock = false;
    // Idle is set before Complete posts, so the state already shows the end of the run at that
    // moment.
    mState = kIdle;
    Complete();
}

// Finished records stay in the list while another is pending, because the engine refers to waits
// by index. With waits 0 and 1, finishing 0 keeps both records so that 1 still fits; finishing 1
// empties the list and the next wait is index 0 again.
void XVexilMachine::RecomputeWaiting() {
    mWaiting = false;
    for (const WaitRecord& w : mWaits)
        if (!w.mDone)
            mWaiting = true;
    if (!mWaiting)
        mWaits.clear();
}

// If a handler's wait completes while Run is active, the Step here does nothing and the run simply
// finds mWaiting cleared when it reaches EndWait.
void XVexilMachine::CompleteWait(std::uint32_t index) {
    if (index < mWaits.size())
        mWaits[index].mDone = true;
    RecomputeWaiting();
    Step();
}

std::string XVexilMachine::GetProgramName() const {
    return mpProgram ? mpProgram->GetName() : std::string("<no data>");
}

std::string XVexilMachine::GetFunctionName() const {
    if ((mState != kRunning && mState != kSuspended) || !mContext.IsValid() || !mpProgram)
        return "<no function>";
    const SObjectData* image = mpProgram->GetImage();
    // A single function needs no lookup by offset. Otherwise the distance of mIp from the code
    // base selects it.
    int f = image->Functions().size() == 1
                ? 0
                : image->FunctionAt(static_cast<std::uint32_t>(mContext.mIp - mContext.mCodeBase));
    if (f < 0)
        return "<no function>";
    return std::string(image->Functions()[static_cast<std::size_t>(f)].mSig.mName);
}

// The arguments lie on the stack in call order with their count on top. A call with 7 and 9 finds
// 7, 9, 2; it pops the 2, copies both arguments and leaves one result cell in place of the three.
int XVexilMachine::SystemCall(std::uint8_t opcode, std::uint32_t import) {
    XVexilCell* sp = mStack.data() + mTop + 1;
    const XVexilExport* fn = mpProgram->mImports[import];
    std::uint32_t n = static_cast<std::uint32_t>(*--sp); // the verifier matched it to the import
    if (fn->mLevel == XVexilLevel_Debug) {
        // Not called in this build. The arguments go too, so a looping script keeps its stack.
        sp -= n;
        *sp++ = 0;
        mTop = static_cast<int>(sp - mStack.data()) - 1;
        return 0;
    }
    // The arguments are copied because a handler may restart this machine, and Start can then
    // resize or reuse the stack they came from.
    std::array<XVexilCell, 9> args{};
    sp -= n;
    for (std::uint32_t i = 0; i < n; ++i)
        args[i] = sp[i];
    mTop = static_cast<int>(sp - mStack.data()) - 1;

    GNotification wait;
    GNotification* waitPtr = nullptr;
    // A wait is taken only by a function flagged for it, inside a wait block and outside immediate
    // mode; otherwise the handler receives a null wait pointer.
    if ((fn->mFlags & XVexilFlag_Wait) && mInWaitBlock && !mImmediate && mpEngine) {
        // The index is the list size before push_back, so it names the record about to be added:
        // with two waits present the new one is 2.
        std::uint32_t handle =
            mpEngine->AllocateWaitHandle(this, static_cast<std::uint32_t>(mWaits.size()));
        mWaits.push_back({false, handle});
        mWaiting = true;
        wait = GNotification(mpEngine->GetHandle(), static_cast<int>(handle));
        waitPtr = &wait;
    }

    XVexilCell result = 0;
    int rc = 0;
    std::uint32_t run = mRunSerial;
    // In immediate mode only handlers with the mode flag run. A skipped or null handler still
    // leaves a cell, 0 or the void filler, so the stack effect stays the same.
    if (!(mImmediate && !(fn->mFlags & XVexilFlag_Mode)) && fn->mHandler) {
        XVexilCall call(*fn, mImmediate, waitPtr,
                        (fn->mFlags & XVexilFlag_Context) ? &mContext : nullptr,
                        opcode != XOp_CallSysFunctionV ? &result : nullptr,
                        std::span<const XVexilCell>(args.data(), n));
        rc = fn->mHandler(call);
    }
    // A handler that stopped or restarted this machine owns the stack now.
    if (run != mRunSerial || mState == kIdle)
        return kStopped;
    // The void form pushes a filler, so all four call opcodes leave exactly one cell.
    mStack[static_cast<std::size_t>(++mTop)] =
        opcode != XOp_CallSysFunctionV ? result : XVexilCell{kXVexilVoidResult};
    // On 1 the wait is posted as finished right away, provided one was allocated above. On 3 the
    // handler asks for the machine to be stopped, and Reset discards the cell just pushed.
    if (rc == 1) {
        if (wait.IsValid())
            XVexilEngine::PostNotify(wait);
    } else if (rc == 3) {
        Reset();
        return kStopped;
    }
    return 0;
}

int XVexilMachine::Run() {
    mActive = true;
    const std::uint8_t* code = mContext.mCodeBase;
    const std::uint8_t* ip = mContext.mIp;
    XVexilCell* sp = mStack.data() + mTop + 1; // next free cell
    // Variables belong to the program, so machines running the same program share them and they
    // outlast a single run.
    XVexilCell* vars = mpProgram->mVariables.data();
    // The budget is renewed on each Run, not on each Start.
    std::uint32_t jumps = kJumpBudget;
    int result = kError;
    std::uint8_t op = 0;

    // Threaded dispatch where the compiler has label addresses; a plain switch elsewhere.
#if defined(__GNUC__)
#define XV_LABEL_ADDRESS(name, operand, pops, pushes) &&op_##name,
    // The table and the enum expand the same list, so the opcode is the index.
    static void* const kDispatch[XOp_Count] = {XVEXIL_OPCODES(XV_LABEL_ADDRESS)};
#undef XV_LABEL_ADDRESS
    // Every instruction a verified image can reach has a valid opcode.
#define XV_NEXT()                                                                                  \
    do {                                                                                           \
        op = *ip++;                                                                                \
        goto* kDispatch[op];                                                                       \
    } while (0)
// Each body carries a case label and a goto label: the first instruction enters through the
// switch, later ones jump directly from body to body.
#define XV_CASE(name)                                                                              \
    case XOp_##name:                                                                               \
        op_##name:
#else
// continue must reach the fetch loop, so XV_NEXT cannot be used inside a loop within an
// instruction's body.
#define XV_NEXT() continue
#define XV_CASE(name) case XOp_##name:
#endif
// Moves ip past the operand and then reads it, so it may appear only once per instruction.
#define XV_OPERAND() (ip += 4, ReadU32(ip - 4))
// Takes the low 32 bits as a signed number: 0xFFFFFFFF becomes -1.
#define XV_I(c) static_cast<std::int32_t>(static_cast<std::uint32_t>(c))
#define XV_F(c) XVexilToFloat(c)
// The right operand is on top. Unsigned arithmetic wraps where signed overflow would be undefined:
// 2147483647 + 1 reads back as -2147483648.
#define XV_BINARY_I(expr)                                                                          \
    {                                                                                              \
        std::uint32_t b = static_cast<std::uint32_t>(*--sp),                                       \
                      a = static_cast<std::uint32_t>(sp[-1]);                                      \
        sp[-1] = static_cast<std::uint32_t>(expr);                                                 \
        XV_NEXT();                                                                                 \
    }
#define XV_BINARY_F(expr)                                                                          \
    {                                                                                              \
        float b = XV_F(*--sp), a = XV_F(sp[-1]);                                                   \
        sp[-1] = XVexilFromFloat(expr);                                                            \
        XV_NEXT();                                                                                 \
    }
#define XV_COMPARE_I(op)                                                                           \
    {                                                                                              \
        std::int32_t b = XV_I(*--sp), a = XV_I(sp[-1]);                                            \
        sp[-1] = (a op b) ? 1u : 0u;                                                               \
        XV_NEXT();                                                                                 \
    }
// With a NaN operand every comparison gives 0 except !=, which gives 1.
#define XV_COMPARE_F(op)                                                                           \
    {                                                                                              \
        float b = XV_F(*--sp), a = XV_F(sp[-1]);                                                   \
        sp[-1] = (a op b) ? 1u : 0u;                                                               \
        XV_NEXT();                                                                                 \
    }
// ip is set before the budget is tested, so a run that yields here resumes at the jump target.
// Targets count from the start of the code, not of the function.
#define XV_JUMP(target)                                                                            \
    {                                                                                              \
        ip = code + (target);                                                                      \
        if (--jumps == 0) {                                                                        \
            result = kYield;                                                                       \
            goto leave;                                                                            \
        }                                                                                          \
        XV_NEXT();                                                                                 \
    }

    for (;;) {
        op = *ip++;
        switch (op) {
            XV_CASE(SitnSpin)
            XV_NEXT();
            XV_CASE(Yield) {
                result = kYield;
                goto leave;
            }
            XV_CASE(CallSysFunctionV)
            XV_CASE(CallSysFunctionI)
            XV_CASE(CallSysFunctionF)
            XV_CASE(CallSysFunctionS) {
                std::uint32_t import = XV_OPERAND();
                // Saved past the call, so a handler that receives the context or asks for the
                // function name sees the current position.
                mContext.mIp = ip;
                mTop = static_cast<int>(sp - mStack.data()) - 1;
                int r = SystemCall(op, import);
                if (r) {
                    // This exit bypasses leave, which would write the old ip and stack top over
                    // the state of a run the handler may have started.
                    mActive = false;
                    return r; // the machine was stopped: nothing of this run may be touched
                }
                sp = mStack.data() + mTop + 1;
                XV_NEXT();
            }
            XV_CASE(Branch)
            XV_JUMP(ReadU32(ip))
            XV_CASE(BranchGoto) {
                // A goto is passed over by skipping its four operand bytes.
                if (mImmediate) {
                    ip += 4;
                    XV_NEXT();
                }
                XV_JUMP(ReadU32(ip))
            }
            XV_CASE(BranchIfZero) {
                // Only a taken branch reads its target and uses up budget; otherwise the operand
                // is skipped.
                if (*--sp == 0)
                    XV_JUMP(ReadU32(ip))
                ip += 4;
                XV_NEXT();
            }
            XV_CASE(BeginWait) {
                mInWaitBlock = true;
                XV_NEXT();
            }
            XV_CASE(EndWait) {
                mInWaitBlock = false;
                // ip is already past EndWait, so the run goes on behind the block once the last
                // wait is done.
                if (mWaiting) {
                    result = kYield;
                    goto leave;
                }
                XV_NEXT();
            }
            XV_CASE(ReturnV) {
                result = kReturn;
                goto leave;
            }
            XV_CASE(Fatal) {
                // "internal fatal error"
                result = kError;
                goto leave;
            }
            // A cell moves as raw bits, so the integer, float and string forms share one body.
            XV_CASE(StoreI)
            XV_CASE(StoreF)
            XV_CASE(StoreS) {
                vars[XV_OPERAND()] = *--sp;
                XV_NEXT();
            }
            XV_CASE(LoadI)
            XV_CASE(LoadF)
            XV_CASE(LoadS) {
                *sp++ = vars[XV_OPERAND()];
                XV_NEXT();
            }
            XV_CASE(PushI)
            XV_CASE(PushF)
            XV_CASE(PushS) {
                *sp++ = XV_OPERAND();
                XV_NEXT();
            }
            XV_CASE(Pop) {
                --sp;
                XV_NEXT();
            }
            XV_CASE(AddI)
            XV_BINARY_I(a + b)
            XV_CASE(AddF)
            XV_BINARY_F(a + b)
            XV_CASE(SubtractI)
            XV_BINARY_I(a - b)
            XV_CASE(SubtractF)
            XV_BINARY_F(a - b)
            XV_CASE(MultiplyI)
            XV_BINARY_I(a * b)
            XV_CASE(MultiplyF)
            XV_BINARY_F(a * b)
            XV_CASE(DivideI) {
                std::int32_t b = XV_I(*--sp), a = XV_I(sp[-1]);
                if (b == 0) {
                    // "divide by zero error"
                    result = kError;
                    goto leave;
                }
                // INT32_MIN / -1 does not fit and is undefined, so division by -1 negates in
                // unsigned arithmetic and wraps to INT32_MIN. Other quotients truncate toward
                // zero: -7 / 2 gives -3.
                sp[-1] = XVexilFromInt(
                    b == -1 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a))
                            : a / b);
                XV_NEXT();
            }
            XV_CASE(DivideF) {
                float b = XV_F(*--sp), a = XV_F(sp[-1]);
                // The comparison also holds for -0.0, so either zero ends the run.
                if (b == 0.0f || std::isnan(b)) {
                    result = kError;
                    goto leave;
                }
                sp[-1] = XVexilFromFloat(a / b);
                XV_NEXT();
            }
            XV_CASE(NegateI) {
                sp[-1] = static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(sp[-1]));
                XV_NEXT();
            }
            XV_CASE(NegateF) {
                sp[-1] = XVexilFromFloat(-XV_F(sp[-1]));
                XV_NEXT();
            }
            XV_CASE(IsEqualI)
            XV_COMPARE_I(==)
            XV_CASE(IsEqualF)
            XV_COMPARE_F(==)
            XV_CASE(IsNotEqualI)
            XV_COMPARE_I(!=)
            XV_CASE(IsNotEqualF)
            XV_COMPARE_F(!=)
            XV_CASE(IsGreaterI)
            XV_COMPARE_I(>)
            XV_CASE(IsGreaterF)
            XV_COMPARE_F(>)
            XV_CASE(IsLessI)
            XV_COMPARE_I(<)
            XV_CASE(IsLessF)
            XV_COMPARE_F(<)
            XV_CASE(IsGreaterEqualI)
            XV_COMPARE_I(>=)
            XV_CASE(IsGreaterEqualF)
            XV_COMPARE_F(>=)
            XV_CASE(IsLessEqualI)
            XV_COMPARE_I(<=)
            XV_CASE(IsLessEqualF)
            XV_COMPARE_F(<=)
            XV_CASE(IToF) {
                // Converts in place at the given depth. For 3 + 0.5 the integer lies under the
                // float, so depth 1 turns it into 3.0 before AddF.
                XVexilCell& c = sp[-1 - static_cast<std::ptrdiff_t>(XV_OPERAND())];
                c = XVexilFromFloat(static_cast<float>(XV_I(c)));
                XV_NEXT();
            }
            XV_CASE(FToI) {
                XVexilCell& c = sp[-1 - static_cast<std::ptrdiff_t>(XV_OPERAND())];
                c = XVexilFromInt(FloatToInt(XV_F(c)));
                XV_NEXT();
            }
            XV_CASE(Modulo) {
                std::int32_t b = XV_I(*--sp), a = XV_I(sp[-1]);
                if (b == 0) {
                    result = kError;
                    goto leave;
                }
                // INT32_MIN % -1 is undefined like the division, and the remainder by -1 is 0 for
                // any value. The sign follows the dividend: -7 % 3 gives -1.
                sp[-1] = XVexilFromInt(b == -1 ? 0 : a % b);
                XV_NEXT();
            }
            XV_CASE(And) {
                // Both operands are already on the stack, so this instruction does not
                // short-circuit.
                XVexilCell b = *--sp;
                sp[-1] = (sp[-1] != 0 && b != 0) ? 1u : 0u;
                XV_NEXT();
            }
            XV_CASE(Or) {
                XVexilCell b = *--sp;
                sp[-1] = (sp[-1] != 0 || b != 0) ? 1u : 0u;
                XV_NEXT();
            }
            XV_CASE(Not) {
                sp[-1] = sp[-1] == 0 ? 1u : 0u;
                XV_NEXT();
            }
            XV_CASE(GetString) {
                // The offset may have been computed, so it is checked here, not at load.
                const char* s = mpProgram->StringAddress(static_cast<std::uint32_t>(sp[-1]));
                if (!s) {
                    result = kError;
                    goto leave;
                }
                // The cell now holds an address instead of an offset, so it must not go through
                // GetString again.
                sp[-1] = XVexilFromString(s);
                XV_NEXT();
            }
            XV_CASE(DebugBreakpoint)
        default:
            result = kError;
            goto leave;
        }
    }
#undef XV_NEXT
#undef XV_CASE
#undef XV_OPERAND
#undef XV_I
#undef XV_F
#undef XV_BINARY_I
#undef XV_BINARY_F
#undef XV_COMPARE_I
#undef XV_COMPARE_F
#undef XV_JUMP

leave:
    // Common exit: the position and stack top are stored so that a yielded run can continue from
    // them.
    mContext.mIp = ip;
    mTop = static_cast<int>(sp - mStack.data()) - 1;
    mActive = false;
    return result;
}
