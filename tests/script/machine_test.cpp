/*
 * Runs small bytecode programs on the script machine and checks what they leave behind. A test
 * assembles a program, Build loads it under a name, CallFunction starts a machine on it, and Frame
 * or DeliverNotifications moves that machine on. Results are read from the program's variables,
 * from the log the stub functions write through Stubs(), and from the codes mDone receives when a
 * completion arrives. Calls in the assembled code are followed by a Pop or a store, because a call
 * leaves one cell even when it returns nothing.
 */
#include "tests/script/vexil_fixture.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

using Machine = VexilFixture;

TEST_F(Machine, WaitBlockResumesOnlyAfterBothNotificationsInEitherOrder) {
    for (bool reversed : {false, true}) {
        // Both passes share one log; without the reset the second would find the first pass's
        // notifications in kept.
        Stubs() = StubLog{};
        VexilAssembler a;
        Imports(a);
        std::uint32_t walk = a.String("walk");
        std::uint32_t after = a.String("after");
        a.Function("main$");
        a.Op(XOp_BeginWait);
        // PushS pushes the string's offset and GetString turns it into the text argument. kHold
        // keeps the notification it is handed, so the test decides when the wait ends.
        a.Op(XOp_PushS, walk).Op(XOp_GetString).Call(kHold).Op(XOp_Pop);
        a.Op(XOp_PushS, walk).Op(XOp_GetString).Call(kHold).Op(XOp_Pop);
        a.Op(XOp_EndWait);
        a.Op(XOp_PushS, after).Op(XOp_GetString).Call(kNote).Op(XOp_Pop).End();
        int prog = Build(a, reversed ? "b" : "a");
        ASSERT_NE(prog, -1);
        GNotification done(&mDone, 42);
        int id = mVexil->CallFunction(prog, nullptr, &done, nullptr, XVexilEngine::kQueue);
        ASSERT_NE(id, -1);
        XVexilMachine* m = mVexil->GetMachine(id);
        EXPECT_EQ(m->GetHost(), &mLayer);
        Frame();
        ASSERT_EQ(Stubs().kept.size(), 2u);
        EXPECT_TRUE(m->IsWaiting());
        Frame(); // nothing arrived: still suspended at EndWait
        EXPECT_TRUE(Stubs().notes.empty());

        // The first pass posts kept[0] and then kept[1], the second pass the other way round. With
        // one of the two back, the machine must still be waiting.
        mEngineObject.PostNotify(Stubs().kept[reversed ? 1 : 0]);
        mEngineObject.DeliverNotifications();
        EXPECT_TRUE(m->IsWaiting());
        EXPECT_TRUE(Stubs().notes.empty());
        mEngineObject.PostNotify(Stubs().kept[reversed ? 0 : 1]);
        mEngineObject.DeliverNotifications(); // the completion steps the machine
        EXPECT_EQ(Stubs().notes, std::vector<std::string>{"after"});
        EXPECT_EQ(m->GetState(), XVexilMachine::kIdle);
        EXPECT_EQ(mDone.codes.back(), 42);
    }
}

TEST_F(Machine, FinishedWaitIsPostedAndCompletesOnNextDelivery) {
    VexilAssembler a;
    Imports(a);
    a.Function("main$");
    a.Op(XOp_BeginWait).Op(XOp_PushI, 3).Call(kFinish).Op(XOp_Pop).Op(XOp_EndWait);
    a.Op(XOp_PushI, 1).Call(kFinish).Op(XOp_Pop); // outside a block: no wait
    a.End();
    int prog = Build(a);
    int id = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, XVexilEngine::kRunToYield);
    XVexilMachine* m = mVexil->GetMachine(id);
    // kFinish is done before it returns, yet the machine still suspends at EndWait, because the
    // end of the wait is a posted message and not a direct call.
    EXPECT_TRUE(m->IsWaiting());
    EXPECT_EQ(m->GetState(), XVexilMachine::kRunning);
    mEngineObject.DeliverNotifications();
    EXPECT_EQ(m->GetState(), XVexilMachine::kIdle);
    EXPECT_EQ(Stubs().waitGiven, (std::vector<bool>{true, false}));
}

TEST_F(Machine, YieldContinuesOnTheHostsNextUpdate) {
    VexilAssembler a;
    Imports(a);
    a.Variable("n$", XVexilType_Int, 0);
    a.Function("main$");
    // Operand 0 is the index of n$, the first variable declared. The stores sit behind separate
    // yields, so n$ shows how far the run has come: 0 after the call, 5 after one frame, 6 after
    // two.
    a.Op(XOp_Yield).Op(XOp_PushI, 5).Op(XOp_StoreI, 0).Op(XOp_Yield);
    a.Op(XOp_PushI, 6).Op(XOp_StoreI, 0).End();
    int prog = Build(a);
    // Function names are matched ignoring case; the machine reports the name as the program spells
    // it.
    int id = mVexil->CallFunction(prog, "MAIN$", nullptr, nullptr, XVexilEngine::kRunToYield);
    XVexilMachine* m = mVexil->GetMachine(id);
    EXPECT_EQ(m->GetState(), XVexilMachine::kRunning);
    EXPECT_EQ(m->GetFunctionName(), "main$");
    EXPECT_EQ(m->GetProgramName(), "prog");
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 0);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 5);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 6);
    EXPECT_EQ(m->GetState(), XVexilMachine::kIdle);
    // A finished machine lets go of its program and host, so its names fall back to placeholders
    // and the program's reference count returns to 0.
    EXPECT_EQ(m->GetProgramName(), "<no data>");
    EXPECT_EQ(m->GetFunctionName(), "<no function>");
    EXPECT_EQ(mVexil->GetProgram(prog)->mReferences, 0);
    EXPECT_EQ(m->GetHost(), nullptr);
}

TEST_F(Machine, VoidCallAndPopLeaveTheStackBalanced) {
    VexilAssembler a;
    Imports(a);
    std::uint32_t s = a.String("x");
    a.Function("main$");
    a.Op(XOp_PushS, s).Op(XOp_GetString).Call(kNote).Op(XOp_Pop).Op(XOp_Yield);
    a.Label("loop");
    a.Op(XOp_PushI, 9).Call(kDbg).Op(XOp_Pop).Op(XOp_Yield).Jump(XOp_BranchGoto, "loop").End();
    int prog = Build(a);
    int id = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, XVexilEngine::kRunToYield);
    XVexilMachine* m = mVexil->GetMachine(id);
    EXPECT_EQ(m->GetStackDepth(), 0);
    // The loop body runs once per frame. One cell left over by a pass would show as a depth that
    // grows from frame to frame.
    for (int i = 0; i < 5; ++i) {
        Frame();
        EXPECT_EQ(m->GetStackDepth(), 0); // debug calls take their arguments along
    }
}

TEST_F(Machine, ArithmeticIsDefinedForEveryInput) {
    struct Case {
        const char* what;
        std::uint32_t a, b;
        XVexilOpcode op;
        std::uint32_t expected;
    };
    auto I = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    auto F = [](float v) { return static_cast<std::uint32_t>(XVexilFromFloat(v)); };
    // Division cuts toward zero, so -7 / 2 is -3 with remainder -1. Overflow wraps: INT_MAX * 2 is
    // 0xFFFFFFFE, read back as -2. INT_MIN / -1, undefined in C++, has to give INT_MIN again with
    // remainder 0. And and Or yield 0 or 1, so 0 || 5 is 1.
    const Case cases[] = {
        {"-7 / 2", I(-7), I(2), XOp_DivideI, I(-3)},
        {"-7 % 2", I(-7), I(2), XOp_Modulo, I(-1)},
        {"MIN / -1", I(INT_MIN), I(-1), XOp_DivideI, I(INT_MIN)},
        {"MIN % -1", I(INT_MIN), I(-1), XOp_Modulo, 0},
        {"MAX + 1 wraps", I(INT_MAX), 1, XOp_AddI, I(INT_MIN)},
        {"MIN - 1 wraps", I(INT_MIN), 1, XOp_SubtractI, I(INT_MAX)},
        {"MAX * 2 wraps", I(INT_MAX), 2, XOp_MultiplyI, I(-2)},
        {"1.5 * 2", F(1.5f), F(2.0f), XOp_MultiplyF, F(3.0f)},
        {"1 / 4", F(1.0f), F(4.0f), XOp_DivideF, F(0.25f)},
        {"3 > 2", 3, 2, XOp_IsGreaterI, 1},
        {"-1 < 0", I(-1), 0, XOp_IsLessI, 1},
        {"2.0 >= 2.5", F(2.0f), F(2.5f), XOp_IsGreaterEqualF, 0},
        {"1 && 0", 1, 0, XOp_And, 0},
        {"0 || 5", 0, 5, XOp_Or, 1},
    };
    for (const Case& c : cases) {
        VexilAssembler a;
        a.Variable("r$", XVexilType_Int, 0);
        a.Function("main$");
        // The left operand is pushed first. StoreI copies the bits unchanged, which is how float
        // results can be read from an int variable.
        a.Op(XOp_PushI, c.a).Op(XOp_PushI, c.b).Op(c.op).Op(XOp_StoreI, 0).End();
        int prog = Build(a, c.what);
        ASSERT_NE(mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 2), -1) << c.what;
        EXPECT_EQ(static_cast<std::uint32_t>(Var(prog, 0)), c.expected) << c.what;
    }
}

TEST_F(Machine, ConversionsSaturateAndNaNBecomesZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Fractions are dropped toward zero. 3e9 lies above INT_MAX, 2147483647, and is clamped to it,
    // as are the infinities at their ends.
    const std::pair<float, std::int32_t> cases[] = {
        {2.9f, 2}, {-2.9f, -2}, {nan, 0}, {inf, INT_MAX}, {-inf, INT_MIN}, {3e9f, INT_MAX}};
    for (auto [in, out] : cases) {
        VexilAssembler a;
        a.Variable("r$", XVexilType_Int, 0);
        a.Function("main$");
        a.PushF(in).Op(XOp_FToI, 0).Op(XOp_StoreI, 0).End();
        int prog = Build(a, "conv");
        ASSERT_NE(mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 2), -1);
        EXPECT_EQ(XVexilToInt(Var(prog, 0)), out) << in;
    }
    VexilAssembler a;
    a.Variable("r$", XVexilType_Float, 0);
    a.Function("main$");
    // The operand of IToF counts cells down from the top: 1 picks the -3 under the 0. Pop then
    // removes the untouched 0 and StoreF takes -3.0.
    a.Op(XOp_PushI, static_cast<std::uint32_t>(-3)).Op(XOp_PushI, 0).Op(XOp_IToF, 1).Op(XOp_Pop);
    a.Op(XOp_StoreF, 0).End();
    int prog = Build(a, "itof");
    ASSERT_NE(mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 2), -1);
    EXPECT_EQ(XVexilToFloat(Var(prog, 0)), -3.0f);
}

TEST_F(Machine, FailuresResetTheMachineAndPostTheCompletion) {
    const std::pair<const char*, void (*)(VexilAssembler&)> cases[] = {
        {"int divide by zero",
         [](VexilAssembler& a) {
             a.Op(XOp_PushI, 1).Op(XOp_PushI, 0).Op(XOp_DivideI).Op(XOp_Pop);
         }},
        {"modulo by zero",
         [](VexilAssembler& a) { a.Op(XOp_PushI, 1).Op(XOp_PushI, 0).Op(XOp_Modulo).Op(XOp_Pop); }},
        {"float divide by zero",
         [](VexilAssembler& a) { a.PushF(1).PushF(0).Op(XOp_DivideF).Op(XOp_Pop); }},
        {"float divide by NaN",
         [](VexilAssembler& a) { a.PushF(1).PushF(std::nanf("")).Op(XOp_DivideF).Op(XOp_Pop); }},
        {"fatal", [](VexilAssembler& a) { a.Op(XOp_Fatal); }},
        {"breakpoint", [](VexilAssembler& a) { a.Op(XOp_DebugBreakpoint); }},
        {"computed string offset",
         [](VexilAssembler& a) { a.Op(XOp_PushI, 99).Op(XOp_GetString).Op(XOp_Pop); }},
        {"handler stops", [](VexilAssembler& a) { a.Call(kHalt).Op(XOp_Pop); }},
    };
    // Counted up per case, 101 to 108, so a code left from an earlier case cannot pass for this
    // one's.
    int code = 100;
    for (auto [what, body] : cases) {
        VexilAssembler a;
        Imports(a);
        a.Function("main$");
        // The yield puts the failure into the next Frame, after CallFunction has returned a usable
        // id.
        a.Op(XOp_Yield);
        body(a);
        // kPlain would leave a note, so an empty log shows that nothing behind the failure ran.
        a.Op(XOp_PushI, 0).Call(kPlain).Op(XOp_Pop).End();
        int prog = Build(a, what);
        // These faults pass the checks made at loading and come up when the code runs, so a
        // refused program would test nothing.
        ASSERT_NE(prog, -1) << what;
        GNotification done(&mDone, ++code);
        int id = mVexil->CallFunction(prog, nullptr, &done, nullptr, 1);
        Frame();
        EXPECT_EQ(mVexil->GetMachine(id)->GetState(), XVexilMachine::kIdle) << what;
        EXPECT_EQ(mVexil->GetProgram(prog)->mReferences, 0) << what;
        ASSERT_FALSE(mDone.codes.empty()) << what;
        EXPECT_EQ(mDone.codes.back(), code) << what;
        EXPECT_TRUE(Stubs().notes.empty()) << what;
    }
}

TEST_F(Machine, ImmediateModeFallsThroughGotosAndCallsOnlyModeFunctions) {
    VexilAssembler a;
    Imports(a);
    std::uint32_t s = a.String("w");
    a.Variable("c$", XVexilType_Int, 0);
    a.Function("main$");
    a.Label("again");
    // A goto that jumped back would call kCount again; the single entry in immediates and c$ at 1
    // show one pass.
    a.Call(kCount).Op(XOp_StoreI, 0);
    a.Op(XOp_PushI, 7).Call(kPlain).Op(XOp_Pop); // not called
    a.Op(XOp_BeginWait).Op(XOp_PushS, s).Op(XOp_GetString).Call(kHold).Op(XOp_Pop);
    a.Op(XOp_EndWait);               // never suspends
    a.Jump(XOp_BranchGoto, "again"); // falls through
    a.End();
    int prog = Build(a);
    int id = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, XVexilEngine::kRunToCompletion);
    EXPECT_NE(id, -1);
    EXPECT_EQ(Stubs().immediates, std::vector<int>{1});
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 1);
    EXPECT_TRUE(Stubs().notes.empty());
    // kHold does run in this mode but is given no wait, so EndWait has nothing to suspend for.
    EXPECT_EQ(Stubs().waitGiven, std::vector<bool>{false});
}

TEST_F(Machine, RunToCompletionOfAYieldingFunctionGoesOnLater) {
    VexilAssembler a;
    Imports(a);
    a.Variable("n$", XVexilType_Int, 0);
    a.Function("main$");
    a.Op(XOp_Yield).Op(XOp_PushI, 1).Op(XOp_StoreI, 0).End();
    int prog = Build(a);
    // The -1 is a failure for the caller: its completion is posted at once, since the machine
    // that runs on carries none.
    GNotification done(&mDone, 9);
    EXPECT_EQ(mVexil->CallFunction(prog, nullptr, &done, nullptr, 2), -1);
    mEngineObject.DeliverNotifications();
    EXPECT_EQ(mDone.codes, std::vector<int>{9});
    std::vector<int> running;
    mVexil->ListMachines(running);
    // Despite the -1 the machine exists and is parked at its yield; ListMachines is how the test
    // gets at its id.
    ASSERT_EQ(running.size(), 1u);
    // Asked again while it runs: the same machine, nothing run, nothing posted.
    EXPECT_EQ(mVexil->CallFunction(prog, "main$", &done, nullptr, 2), running[0]);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 1);
    EXPECT_EQ(mDone.codes, std::vector<int>{9});
}

TEST_F(Machine, EndlessLoopYieldsToTheFrame) {
    VexilAssembler a;
    a.Function("main$");
    a.Label("top");
    // The program holds no Yield, so the machine has to cut the run short itself; otherwise
    // CallFunction would not return. Branch is used since a BranchGoto falls through in a run to
    // completion.
    a.Jump(XOp_Branch, "top");
    int prog = Build(a);
    EXPECT_EQ(mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 2), -1);
    std::vector<int> running;
    mVexil->ListMachines(running);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(mVexil->GetMachine(running[0])->Step(), XVexilMachine::kYield);
    mVexil->StopAllMachines();
    running.clear();
    mVexil->ListMachines(running);
    EXPECT_TRUE(running.empty());
}

TEST_F(Machine, StringResultsAndVariablesFlowIntoCalls) {
    VexilAssembler a;
    Imports(a);
    std::uint32_t init = a.String("first");
    a.Variable("s$", XVexilType_String, init);
    a.Function("main$");
    // LoadS yields the text of the variable directly, so no GetString follows as it does after
    // PushS.
    a.Op(XOp_LoadS, 0).Call(kNote).Op(XOp_Pop);
    a.Call(kText).Op(XOp_StoreS, 0);
    a.Op(XOp_LoadS, 0).Call(kNote).Op(XOp_Pop).End();
    int prog = Build(a);
    ASSERT_NE(mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 2), -1);
    EXPECT_EQ(Stubs().notes, (std::vector<std::string>{"first", "abc"}));
}

TEST_F(Machine, HandlerThatStopsAndRestartsItsMachineOwnsTheNewRun) {
    VexilAssembler a;
    Imports(a);
    a.Variable("n$", XVexilType_Int, 0);
    a.Function("main$");
    a.Call(kPoke).Op(XOp_Pop).Op(XOp_PushI, 1).Op(XOp_StoreI, 0).End();
    a.Function("second$");
    a.Op(XOp_Yield).Op(XOp_PushI, 2).Op(XOp_StoreI, 0).End();
    int prog = Build(a);
    int id = -1;
    // Runs inside the handler, while the machine's step is still active further up the C++ stack.
    // Reset drops main$, and Start sets up function 1, second$, on the same machine.
    Stubs().onPoke = [&](XVexilCall& call) {
        ASSERT_NE(call.GetContext(), nullptr);
        XVexilMachine* self = call.GetContext()->mpMachine;
        EXPECT_EQ(self->GetFunctionName(), "main$");
        self->Reset();
        self->Start(mVexil->GetProgram(prog), 1, nullptr, nullptr);
    };
    id = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 1);
    // The lambda refers to this test's locals, so it is removed before they go away.
    Stubs().onPoke = nullptr;
    XVexilMachine* m = mVexil->GetMachine(id);
    EXPECT_EQ(m->GetState(), XVexilMachine::kRunning);
    EXPECT_EQ(m->GetStackDepth(), 0); // the old call's result did not land here
    // 0 also shows that the rest of main$, which would store 1, was abandoned when the handler
    // returned.
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 0);
    Frame(); // second$ yields first
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 2);
}

TEST_F(Machine, SuspendedMachinesDoNotRun) {
    VexilAssembler a;
    a.Variable("n$", XVexilType_Int, 0);
    a.Function("main$");
    a.Op(XOp_PushI, 1).Op(XOp_StoreI, 0).End();
    int prog = Build(a);
    int id = mVexil->CallFunction(prog, nullptr, nullptr, nullptr, 0);
    // Suspended before its first frame, so the Frame below has a queued machine at hand but must
    // leave n$ at 0.
    mVexil->SuspendMachine(id);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 0);
    mVexil->ResumeMachine(id);
    Frame();
    EXPECT_EQ(XVexilToInt(Var(prog, 0)), 1);
}

} // namespace
