/*
 * Runs the script compiler on short source texts and checks its messages, generated code and
 * finished images. A CapturingReporter collects what a compile reports, and the tests look at the
 * first message above info level, or at the compiler's Output() once Compile has returned true.
 * Tables drive the two broad tests, one for accepted and rejected sources and one for exact byte
 * code. The others cover message positions, build levels, the image layout, reuse of one compiler
 * and sharing of string constants.
 */
#include "engine/script/vexil_compiler.h"

#include "engine/script/object_writer.h"
#include "engine/script/report_message.h"
#include "engine/script/reporter.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps every message; a fatal one is counted but not handed on to the engine's fatal path,
// which would end the test program.
class CapturingReporter : public ZBasicReporter {
public:
    // Skips ZBasicReporter::Report but keeps the rest of that class, including its Reset, which
    // clears the counts after a warning or worse; the plain ZReporter's does not.
    void Report(const ZReportMessage& message) override {
        ZReporter::Report(message);
        messages.push_back(message);
    }
    // The first message that is not an info, or null.
    const ZReportMessage* FirstProblem() const {
        // Returns a pointer into messages, so use it before the reporter gets another message:
        // growth of the vector may move them.
        for (const ZReportMessage& m : messages)
            if (m.mKind != ZReport_Info)
                return &m;
        return nullptr;
    }
    std::vector<ZReportMessage> messages;
};

// Assigns the expression to an int variable, so its type is tested as well: 1.9 compiles with a
// precision warning, while a string expression is an error.
std::string Snippet(const std::string& expression) {
    return "symbols{int rc$;}code{eval$(){rc$=" + expression + ";}}";
}

struct MessageCase {
    std::string source;
    // Separate from kind because a warning does not fail the compile: a case can have ok true and
    // still expect a message.
    bool ok;
    int kind;         // kind of the first message that is not an info, -1 for none
    std::string text; // its text
};

TEST(VexilCompiler, AcceptsOrRejectsWithTheFirstMessage) {
    // A case built on this supplies the statements and then the closing '}}' for main$ and the
    // code section. The three variables give it an int, a float and a string to test against.
    const std::string E = "symbols{int a$; float f$; string s$;}code{main$(){";
    // Labels share one scope across functions: l$ in both f$ and g$ is a duplicate, yet f$ may
    // goto a label in g$. Variables, functions and labels also share one set of names, so 'int l$'
    // rules out a label l$. Positions quoted for earlier declarations count from 1 and mark the
    // start of the name: in 'symbols{int a$;' the brace is character 8 and a$ begins at column 13.
    // Nested parentheses use up parser stack, and 200 of them end in a fatal message.
    const MessageCase cases[] = {
        // programs and sections
        {"", true, -1, ""},
        {"code{}", true, -1, ""},
        {"symbols{}code{}", true, -1, ""},
        {"symbols{}", true, -1, ""},
        {"SYMBOLS{INT a$;}Code{Export f$(){YIELD;}}", true, -1, ""},
        {"code{}symbols{}", false, ZReport_Error, "syntax error at 'symbols'"},
        {"code{f$(){", false, ZReport_Error, "unexpected end of file"},
        {Snippet(std::string(200, '(') + "1" + std::string(200, ')')), false, ZReport_Fatal,
         "parser stack overflow"},
        // statements
        {E + "if(1)a$=1;}}", false, ZReport_Error, "syntax error at 'a$'"},
        {E + "if(1){a$=1;}}}", true, -1, ""},
        {E + "if(1){}else if(0){}else{a$=2;};}}", true, -1, ""},
        {E + "a$=a$=1;}}", false, ZReport_Error, "syntax error at '='"},
        {E + "a$+=1;}}", false, ZReport_Error, "syntax error at '='"},
        {E + "return 1;}}", false, ZReport_Error, "syntax error at '1'"},
        {E + "return; yield; sitnspin; breakpoint; ; {} {;}}}", true, -1, ""},
        {E + "wait GetFlag(\"x\"); wait { Blink(\"a\"); WalkTo(\"a\",\"b\"); }}}", true, -1, ""},
        {E + "wait { a$=1; }}}", false, ZReport_Error, "syntax error at 'a$'"},
        {E + "x:}}", false, ZReport_Error,
         "expecting user identifier, got 'x' (did you forget a '$'?)"},
        {E + "goto x;}}", false, ZReport_Error,
         "expecting user identifier, got 'x' (did you forget a '$'?)"},
        // declarations
        {"symbols{int a$ = 1.9;}", true, ZReport_Warning,
         "float constant loses precision when assigned to int variable 'a$'"},
        {"symbols{float a$ = 2, b$ = -3, c$ = -2.5; string s$ = \"x\";}", true, -1, ""},
        {"symbols{int a$ = \"s\";}code{f$(){a$=1;}}", false, ZReport_Error,
         "cannot assign string constant to int variable 'a$'"},
        {"symbols{string s$ = -\"x\";}", false, ZReport_Error,
         "cannot use '-' operator with non-numeric constants"},
        {"symbols{int a$; float a$;}", false, ZReport_Error,
         "variable 'a$' already exists at (line 1, col 13)"},
        {"symbols{int a$,;}", false, ZReport_Error, "syntax error at ';'"},
        // names
        {"symbols{int f$;}code{f$(){}}", false, ZReport_Error,
         "function 'f$' already being used as a variable"},
        {"code{f$(){} f$(){}}", false, ZReport_Error,
         "function 'f$' already exists at (line 1, col 6)"},
        {"symbols{int rc$;}code{f$(){rc$=f$;}}", false, ZReport_Error,
         "variable 'f$' already being used as a function"},
        {"code{f$(){x$=1;}}", false, ZReport_Error,
         "user identifier 'x$' not found in symbol definitions"},
        {"code{f$(){l$: l$:}}", false, ZReport_Error,
         "label 'l$' already exists at (line 1, col 11)"},
        {"code{f$(){l$:} g$(){l$:}}", false, ZReport_Error,
         "label 'l$' already exists at (line 1, col 11)"},
        {"code{f$(){goto l$;} g$(){l$:}}", true, -1, ""},
        {"code{f$(){goto l$;}}", false, ZReport_Error, "label 'l$' is never defined"},
        {"code{f$(){goto f$;}}", false, ZReport_Error, "cannot goto 'f$' (it's a function)"},
        {"symbols{int l$;}code{f$(){l$:}}", false, ZReport_Error,
         "label 'l$' already being used as a variable"},
        // calls
        {E + "Nope();}}", false, ZReport_Error, "system function 'Nope' not found in export table"},
        {E + "GetFlag();}}", false, ZReport_Error,
         "too few parameters in call to function 'GetFlag' (function takes 1 parameters)"},
        {E + "GetFlag(\"a\", \"b\");}}", false, ZReport_Error,
         "too many parameters in call to function 'GetFlag' (function takes 1 parameters)"},
        {E + "GetFlag(1);}}", false, ZReport_Error,
         "cannot pass int expression for string parameter 1 of function 'GetFlag'"},
        {E + "f$=GetRandomFloat(1, 2.5);}}", true, -1, ""},
        {E + "SetTimerMs(1.5);}}", true, ZReport_Warning,
         "float expression loses precision when passed for int parameter 1 of function "
         "'SetTimerMs'"},
        // type checks
        {E + "if(1.5){}}}", false, ZReport_Error,
         "expression for if-statement must be of type int - float not allowed"},
        {Snippet("1 + \"a\""), false, ZReport_Error, "string types not allowed for operator '+'"},
        {Snippet("Blink(\"a\") * 2"), false, ZReport_Error,
         "cannot use void return with operator '*'"},
        {Snippet("\"a\" < \"b\""), false, ZReport_Error,
         "string types not allowed for operator '<'"},
        {Snippet("1.5 % 2"), false, ZReport_Error,
         "operator '%'requires both left and right expressions be of integer type"},
        {Snippet("1 && 2.0"), false, ZReport_Error,
         "operator '&&'requires right expression be of integer type"},
        {Snippet("-\"a\""), false, ZReport_Error, "'-' operator not allowed on string expressions"},
        {Snippet("-Blink(\"a\")"), false, ZReport_Error,
         "'-' operator not allowed on void expressions"},
        {Snippet("!1.0"), false, ZReport_Error, "'!' operator only valid for int expressions"},
        {Snippet("\"a\""), false, ZReport_Error,
         "cannot assign string expression to int variable 'rc$'"},
        {Snippet("1.9"), true, ZReport_Warning,
         "float expression loses precision when assigned to int variable 'rc$'"},
        {Snippet("1 <> 2 == (3 != 4)"), true, -1, ""},
    };
    // Only the first problem is compared, so an error that sets off further ones does not change
    // what a row expects.
    for (const MessageCase& c : cases) {
        CapturingReporter reporter;
        XVexilCompiler compiler(XVexilCompile_Bare, XVexilLevel_Debug);
        EXPECT_EQ(compiler.Compile("test", c.source, reporter), c.ok) << c.source;
        const ZReportMessage* first = reporter.FirstProblem();
        if (c.kind < 0) {
            EXPECT_EQ(first, nullptr) << c.source << "\n" << (first ? first->Format() : "");
            continue;
        }
        ASSERT_NE(first, nullptr) << c.source;
        EXPECT_EQ(first->mKind, c.kind) << c.source;
        EXPECT_EQ(first->mText, c.text) << c.source;
    }
}

TEST(VexilCompiler, MessagesCarryScriptLineColumnAndComponent) {
    CapturingReporter reporter;
    XVexilCompiler compiler(XVexilCompile_Bare, XVexilLevel_Debug);
    EXPECT_FALSE(
        compiler.Compile("demo.vxl", "symbols{int a$;}\ncode{\n f$(){ b$=1; }}", reporter));
    ASSERT_GE(reporter.messages.size(), 3u);
    EXPECT_EQ(reporter.messages[0].Format(),
              "TQ5 compiler info at 'demo.vxl' (line 1, col 9) <Variables>\n"
              "compiling symbols...\n");
    EXPECT_EQ(reporter.messages[1].mText, "compiling code...");
    const ZReportMessage* error = reporter.FirstProblem();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->mLocation, "'demo.vxl' (line 3, col 13) <Code>");
    // A failed compilation leaves the reporter's counts cleared for the next load.
    EXPECT_EQ(reporter.mErrors, 0u);
}

TEST(VexilCompiler, FunctionSetRestrictsDebugExports) {
    const std::string source = "code{f$(){DumpCamera();}}";
    CapturingReporter reporter;
    XVexilCompiler production(XVexilCompile_Bare, XVexilLevel_Production);
    EXPECT_FALSE(production.Compile("t", source, reporter));
    ASSERT_NE(reporter.FirstProblem(), nullptr);
    EXPECT_EQ(reporter.FirstProblem()->mText,
              "system function 'DumpCamera' is an illegal call in this build mode");
    // The shared reporter still holds the production error, so FirstProblem() would mislead here
    // and only the return value is checked.
    XVexilCompiler debug(XVexilCompile_Bare, XVexilLevel_Debug);
    EXPECT_TRUE(debug.Compile("t", source, reporter));
}

TEST(VexilCompiler, BareImageMatchesTheWriter) {
    CapturingReporter reporter;
    XVexilCompiler compiler(XVexilCompile_Bare, XVexilLevel_Debug);
    ASSERT_TRUE(compiler.Compile("t", "symbols{int rc$;}code{eval$(){rc$=1;}}", reporter));

    SObjectWriter writer(true);
    writer.AddVariable("rc$", XVexilType_Int, 0);
    writer.AddFunction("eval$", XVexilType_Void, {}, 0);
    // Three instructions of five bytes, each an opcode and a four-byte operand with the low byte
    // first: push 1, store it in variable 0, return. The return is there although eval$ does not
    // spell one out.
    const std::vector<uint8_t> code = {XOp_PushI, 1, 0,           0, 0, XOp_StoreI, 0, 0,
                                       0,         0, XOp_ReturnV, 0, 0, 0,          0};
    writer.SetCode(code);
    EXPECT_EQ(compiler.Output().Image(), writer.Write());
}

TEST(VexilCompiler, GeneratesCodeInSourceOrder) {
    struct CodeCase {
        std::string body; // statements of f$, with int a$ and float f$ declared
        std::vector<uint8_t> code;
    };
    // Encodes one instruction that has an operand: the opcode, then the value in four bytes, low
    // byte first, so op(XOp_BranchGoto, 10) gives the opcode, 10, 0, 0, 0. Opcodes without an
    // operand take a single byte and appear in the cases in bare braces. The difference matters
    // when working out a branch target.
    auto op = [](XVexilOpcode o, int32_t v) {
        // Unsigned, so that the shifts below work on the plain bit pattern for a negative value
        // too.
        uint32_t u = static_cast<uint32_t>(v);
        return std::vector<uint8_t>{static_cast<uint8_t>(o), static_cast<uint8_t>(u),
                                    static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                                    static_cast<uint8_t>(u >> 24)};
    };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Each body ends with this return, even an empty one. Branch targets are byte offsets in the
    // code, counted from 0. In the if/else case the load fills 0 to 4, the conditional branch 5 to
    // 9, yield 10, the jump 11 to 15 and sitnspin 16. A zero condition therefore goes to 16, and
    // the jump over the else part goes to 17, where this return starts.
    const std::vector<uint8_t> end = op(XOp_ReturnV, 0);
    // Variables are numbered in order of declaration, so a$ is 0 and f$ is 1. IToF takes a stack
    // depth: in a$ + 1.5 the int lies under the float, depth 1, while in 2.5 * a$ it is on top,
    // depth 0. Float operands are bit patterns, 0x3FC00000 being 1.5. A call pushes its arguments
    // and then their count, which is the 2 after the conversions for GetRandomFloat.
    const CodeCase cases[] = {
        {"", end},
        // mixed arithmetic converts the int operand at its depth
        {"f$ = a$ + 1.5;", cat({op(XOp_LoadI, 0),
                                op(XOp_PushF, 0x3FC00000),
                                op(XOp_IToF, 1),
                                {XOp_AddF},
                                op(XOp_StoreF, 1),
                                end})},
        {"f$ = 2.5 * a$;", cat({op(XOp_PushF, 0x40200000),
                                op(XOp_LoadI, 0),
                                op(XOp_IToF, 0),
                                {XOp_MultiplyF},
                                op(XOp_StoreF, 1),
                                end})},
        // -a$ * 2 negates a$ only; 1 + 2 < 3 compares the sum
        {"a$ = -a$ * 2;", cat({op(XOp_LoadI, 0),
                               {XOp_NegateI},
                               op(XOp_PushI, 2),
                               {XOp_MultiplyI},
                               op(XOp_StoreI, 0),
                               end})},
        {"a$ = 1 + 2 < 3;", cat({op(XOp_PushI, 1),
                                 op(XOp_PushI, 2),
                                 {XOp_AddI},
                                 op(XOp_PushI, 3),
                                 {XOp_IsLessI},
                                 op(XOp_StoreI, 0),
                                 end})},
        // if / else patch their branches
        {"if (a$) { yield; } else { sitnspin; }", cat({op(XOp_LoadI, 0),
                                                       op(XOp_BranchIfZero, 16),
                                                       {XOp_Yield},
                                                       op(XOp_Branch, 17),
                                                       {XOp_SitnSpin},
                                                       end})},
        // a void call as a statement is popped; a waitable call is wrapped
        {"wait Blink(\"x\");", cat({{XOp_BeginWait},
                                    op(XOp_PushS, 0),
                                    {XOp_GetString},
                                    op(XOp_PushI, 1),
                                    op(XOp_CallSysFunctionV, 0),
                                    {XOp_Pop},
                                    {XOp_EndWait},
                                    end})},
        // argument conversions sit at their depth once every argument is pushed
        {"f$ = GetRandomFloat(1, a$);",
         cat({op(XOp_PushI, 1), op(XOp_LoadI, 0), op(XOp_IToF, 1), op(XOp_IToF, 0),
              op(XOp_PushI, 2), op(XOp_CallSysFunctionF, 0), op(XOp_StoreF, 1), end})},
        // a backward goto knows its target; a forward one is patched after the parse
        {"l$: goto l$; goto m$; m$:", cat({op(XOp_BranchGoto, 0), op(XOp_BranchGoto, 10), end})},
    };
    for (const CodeCase& c : cases) {
        CapturingReporter reporter;
        XVexilCompiler compiler(XVexilCompile_Bare, XVexilLevel_Debug);
        ASSERT_TRUE(compiler.Compile("t", "symbols{int a$; float f$;}code{main$(){" + c.body + "}}",
                                     reporter))
            << c.body;
        EXPECT_EQ(compiler.Output().Code(), c.code) << c.body;
    }
}

TEST(VexilCompiler, ACompilerUsedAgainCompilesAsAFreshOne) {
    // Each text after the others, some failing halfway: what one compiler gives for a text
    // must not depend on what it compiled before.
    const std::string texts[] = {
        "symbols{int a$ = 1; string s$ = \"x\";}code{export f$(){top$: a$ = a$ + 1; "
        "if (a$ < 3) { goto top$; } s$ = \"y\"; Blink(\"ego\");}}",
        "code{f$(){ goto nowhere$; }}",
        "symbols{float A$;}code{g$(){a$ = GetRandomFloat(1.0, 2.0) * 2; wait { Blink(\"x\"); }}}",
        "code{f$(){ 1 + ; }}",
        "symbols{int rc$;}code{eval$(){rc$=2+3*4-(7+1);}}",
        "code{f$(){ \"unclosed }}",
        "symbols{string s$ = \"x\";}code{export f$(){s$=\"y\"; top$: yield; goto top$;}}",
    };
    // Serves all the texts in turn. Names such as top$ and s$ return in later texts, so a symbol
    // left over from before would show up as an 'already exists' error. The faulty texts differ in
    // kind: a goto whose label never comes, an expression cut short, a string that is never
    // closed.
    XVexilCompiler reused(XVexilCompile_Bare, XVexilLevel_Debug);
    for (const std::string& text : texts) {
        CapturingReporter again, fresh;
        const bool reusedOk = reused.Compile("t", text, again);
        XVexilCompiler once(XVexilCompile_Bare, XVexilLevel_Debug);
        ASSERT_EQ(reusedOk, once.Compile("t", text, fresh)) << text;
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(again.messages.size(), fresh.messages.size()) << text;
        for (std::size_t i = 0; i < fresh.messages.size(); ++i)
            EXPECT_EQ(again.messages[i].Format(), fresh.messages[i].Format()) << text;
        // After a failure only the messages are compared; the output is read just for texts that
        // compiled.
        if (!reusedOk)
            continue;
        EXPECT_EQ(reused.Output().Image(), once.Output().Image()) << text;
        EXPECT_EQ(reused.Output().MaxStackDepth(), once.Output().MaxStackDepth()) << text;
    }
}

TEST(VexilCompiler, EqualStringConstantsAreStoredOnce) {
    CapturingReporter reporter;
    XVexilCompiler compiler(XVexilCompile_Bare, XVexilLevel_Debug);
    ASSERT_TRUE(compiler.Compile(
        "t", "symbols{string s$ = \"x\";}code{f$(){s$=\"x\"; s$=\"y\"; s$=|<x>|;}}", reporter));
    // The source has four string constants, one of them the variable's starting value and one
    // written as |<x>|, and they come down to two: x and y. Starting values and code share one
    // store, and the way a string is quoted makes no difference.
    EXPECT_EQ(compiler.Output().StringCount(), 2u);
}

} // namespace
