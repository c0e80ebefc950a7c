/*
 * Writes program images, reads them back and checks what the reader makes of them: tables, name
 * lookup, dump text, messages and refusals. An image is a root component that wraps others such as
 * Variables, Functions and Code, and a component consists of a header, its entry offsets, an extra
 * block that may be empty, and its data. SObjectWriter lays these out directly, while
 * VexilAssembler builds images around short code sequences. ReadImage feeds the bytes to
 * SObjectData with a RecordingReporter attached, so a test can check the result of the read
 * together with the messages it caused.
 */
#include "engine/script/object_data.h"
#include "engine/script/object_writer.h"
#include "engine/script/report_message.h"
#include "engine/script/reporter.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_types.h"
#include "tests/support/vexil_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps every message so the texts can be checked.
class RecordingReporter : public ZReporter {
public:
    // The base gets the message too, since the mErrors and mFatals counts that later tests read
    // come from there.
    void Report(const ZReportMessage& m) override {
        ZReporter::Report(m);
        mMessages.push_back(m);
    }
    std::string Texts() const {
        std::string all;
        for (const auto& m : mMessages)
            all += std::string(ZReportMessage::KindName(m.mKind)) + ": " + m.mText + "\n";
        return all;
    }
    std::vector<ZReportMessage> mMessages;
};

using Bytes = std::vector<std::uint8_t>;

// rc$ (int) and eval$, which assigns 1 to it: the smallest program a compiler makes.
Bytes ExampleImage(bool bare = true, SObjectTime time = {}) {
    SObjectWriter w(bare, time);
    w.AddVariable("rc$", XVexilType_Int, 0);
    w.AddFunction("eval$", XVexilType_Void, {}, 0);
    // Three groups of five bytes: PushI 1, StoreI 0 into rc$, and ReturnV followed by four zero
    // bytes, which the dump lists as SitnSpin. Operands are 32-bit with the low byte first.
    const std::uint8_t code[] = {XOp_PushI, 1, 0,           0, 0, XOp_StoreI, 0, 0,
                                 0,         0, XOp_ReturnV, 0, 0, 0,          0};
    w.SetCode(code);
    return w.Write();
}

bool ReadImage(const Bytes& bytes, SObjectData& data, RecordingReporter& rep,
               const std::string& name = "test") {
    // Only the reporter is set. With no compiler in the context, bytes that are not an image
    // cannot be compiled as source text and end in an error.
    XVexilLoadContext ctx;
    ctx.mpReporter = &rep;
    return data.Read(name, bytes.data(), bytes.size(), ctx);
}

std::uint32_t U32At(const Bytes& b, std::size_t at) {
    // Little-endian. The top byte is widened to unsigned before the shift, because as a promoted
    // int a value of 0x80 or more would be shifted into the sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST(VexilObjectData, ExampleImageIsExactAndRoundTrips) {
    Bytes image = ExampleImage();
    // Root: header with 3 entry offsets, no version block, then three components.
    const Bytes variables = SObjectWriter::WriteComponent(
        "Variables", {}, std::vector<Bytes>{{3, 0, 'r', 'c', '$', 0, 1, 0, 0, 0, 0, 0, 0, 0}});
    // 28 bytes of header, 4 for the single entry offset and 14 for the entry.
    ASSERT_EQ(variables.size(), 28u + 4u + 14u);
    // 40 is the root header with three entry offsets, 28 + 3 * 4. The components add 46, 46 and 47
    // bytes, the last for the 15 code bytes, which makes 179.
    EXPECT_EQ(image.size(), 40u + variables.size() + (28 + 4 + 14) + (28 + 4 + 15));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), "TQ5Vexil");
    EXPECT_EQ(U32At(image, 12), 40u); // extra offset
    EXPECT_EQ(U32At(image, 16), 40u); // data offset: no version block
    EXPECT_EQ(U32At(image, 24), 3u);
    EXPECT_EQ(Bytes(image.begin() + 40, image.begin() + 40 + static_cast<long>(variables.size())),
              variables);

    SObjectData data;
    RecordingReporter rep;
    ASSERT_TRUE(ReadImage(image, data, rep)) << rep.Texts();
    EXPECT_FALSE(data.HasVersion());
    EXPECT_EQ(data.Component(SComp_StringConsts), nullptr);
    ASSERT_EQ(data.Variables().size(), 1u);
    EXPECT_EQ(data.Variables()[0].mName, "rc$");
    ASSERT_EQ(data.Functions().size(), 1u);
    EXPECT_EQ(data.CodeSize(), 15u);
    EXPECT_EQ(data.FindFunction("EVAL$"), 0);
    EXPECT_EQ(data.FindFunction("other$"), -1);
    EXPECT_EQ(data.GetMaxStackDepth(), 1);

    // Writing the read tables back gives the same bytes.
    SObjectWriter again(true);
    for (const auto& v : data.Variables())
        again.AddVariable(v.mName, static_cast<int>(v.mType), v.mValue);
    for (const auto& f : data.Functions())
        again.AddFunction(f.mSig.mName, f.mSig.mReturnType, {}, f.mCodeOffset);
    again.SetCode({data.Code(), data.CodeSize()});
    EXPECT_EQ(again.Write(), image);
}

// Many functions are found through the name index, a few by a scan: both find any letter case,
// the first of two equal names, and nothing for names that are not there.
TEST(VexilObjectData, FindsFunctionsByNameIgnoringCase) {
    for (int count : {3, 50}) {
        SObjectWriter w(true);
        for (int i = 0; i < count; ++i)
            w.AddFunction("C" + std::to_string(1000 + i) + "$", XVexilType_Void, {}, 0);
        // Added last, so it has index count. Looking up "C1001$" must still give 1, the first of
        // the two.
        w.AddFunction("c1001$", XVexilType_Void, {}, 0); // same name as function 1
        const std::uint8_t code[] = {XOp_ReturnV};
        w.SetCode(code);
        const Bytes image = w.Write();
        SObjectData data;
        RecordingReporter rep;
        ASSERT_TRUE(ReadImage(image, data, rep)) << rep.Texts();
        // With three functions the generated last name is C1002$ at index 2, and C1003$ is
        // missing. The name without its $, the one with a trailing space and the empty one show
        // that whole names are compared.
        const struct {
            std::string name;
            int index;
        } cases[] = {{"C1000$", 0},
                     {"c1000$", 0},
                     {"C1001$", 1},
                     {"C" + std::to_string(1000 + count - 1) + "$", count - 1},
                     {"C" + std::to_string(1000 + count) + "$", -1},
                     {"C1000", -1},
                     {"C1000$ ", -1},
                     {"", -1}};
        for (const auto& c : cases)
            EXPECT_EQ(data.FindFunction(c.name), c.index) << count << " functions, " << c.name;
        // A slot used again reads the next image afresh.
        data.Clear();
        ASSERT_TRUE(ReadImage(ExampleImage(), data, rep)) << rep.Texts();
        EXPECT_EQ(data.FindFunction("C1000$"), -1);
        EXPECT_EQ(data.FindFunction("eval$"), 0);
    }
}

TEST(VexilObjectData, ExampleImageDump) {
    SObjectData data;
    RecordingReporter rep;
    ASSERT_TRUE(ReadImage(ExampleImage(), data, rep));
    std::string dump;
    data.Dump(dump);
    const std::string dashes(74, '-');
    // The root figures follow from the sizes: offset 0x28 is the 40 header bytes, the data size
    // 0x8B is 46 + 46 + 47 = 139, and the data array places the components at 0, 46 and 92. Extra
    // and data offsets are equal because the extra blocks are empty.
    const std::string expected = dashes +
                                 "\n"
                                 "Component   : TQ5Vexil\n" +
                                 dashes +
                                 "\n"
                                 "Extra offset: 0x00000028\n"
                                 "Data offset : 0x00000028\n"
                                 "Data size   : 0x0000008B\n"
                                 "Data count  : 0x00000003\n"
                                 "Data array  : 0x00000000, 0x0000002E, 0x0000005C\n" +
                                 dashes + "\nComponent   : Variables\n" + dashes +
                                 "\n"
                                 "Extra offset: 0x00000020\n"
                                 "Data offset : 0x00000020\n"
                                 "Data size   : 0x0000000E\n"
                                 "Data count  : 0x00000001\n"
                                 "Data array  : 0x00000000\n"
                                 "Variables   :\n"
                                 "  int rc$ = 0\n" +
                                 dashes + "\nComponent   : Functions\n" + dashes +
                                 "\n"
                                 "Extra offset: 0x00000020\n"
                                 "Data offset : 0x00000020\n"
                                 "Data size   : 0x0000000E\n"
                                 "Data count  : 0x00000001\n"
                                 "Data array  : 0x00000000\n"
                                 "Functions   :\n"
                                 "  (0) void eval$(void)\n" +
                                 dashes + "\nComponent   : Code\n" + dashes +
                                 "\n"
                                 "Extra offset: 0x00000020\n"
                                 "Data offset : 0x00000020\n"
                                 "Data size   : 0x0000000F\n"
                                 "Data count  : 0x00000001\n"
                                 "Data array  : 0x00000000\n"
                                 "Disassembly :\n"
                                 "  0 - eval$\n"
                                 "    0000  13 01 00 00 00 PushI, 1\n"
                                 "    0005  0D 00 00 00 00 StoreI, 0\n"
                                 "    000A  0B             ReturnV\n"
                                 "    000B  00             SitnSpin\n"
                                 "    000C  00             SitnSpin\n"
                                 "    000D  00             SitnSpin\n"
                                 "    000E  00             SitnSpin\n";
    EXPECT_EQ(dump, expected);
}

TEST(VexilObjectData, VersionedImageDumpsItsBlock) {
    // The third field, 6, and the last, 123, do not show in the Compiled line, which prints the
    // other six.
    SObjectTime t{2026, 12, 6, 12, 4, 5, 9, 123};
    SObjectWriter w(false, t);
    // The first string starts at offset 0, which is the value that s$ is given below.
    w.AddString("hello");
    w.AddVariable("s$", XVexilType_String, 0);
    w.AddVariable("f$", XVexilType_Float, static_cast<std::uint32_t>(XVexilFromFloat(1.5f)));
    // AddFunction writes the function's entry offset here and AddExport refers to the function
    // through it, so the two calls must come in this order.
    std::uint32_t entry = 0;
    w.AddFunction("main$", XVexilType_Void, {}, 0, &entry);
    w.AddExport(entry);
    w.AddSysImport("PrintString", XVexilType_Void, {XVexilType_String});
    const std::uint8_t code[] = {XOp_ReturnV, 0, 0, 0, 0};
    w.SetCode(code);
    // The record starts at code offset 0. LineAt(4) below also gives 3, since no later record
    // takes over before that offset.
    w.AddDebugLine(0, 0, 3);
    Bytes image = w.Write();
    SObjectData data;
    RecordingReporter rep;
    ASSERT_TRUE(ReadImage(image, data, rep)) << rep.Texts();
    ASSERT_TRUE(data.HasVersion());
    EXPECT_EQ(data.GetVersion(), 5u);
    EXPECT_EQ(data.GetChecksum(), 0xFFFFFFFFu);
    EXPECT_EQ(data.LineAt(4), 3);
    std::string dump;
    data.Dump(dump);
    for (const char* piece :
         {"Version     : 0.5\n", "Compiled    : 12/12/2026 04:05:09\n",
          "Checksum    : 0xFFFFFFFF\n", "  0 - void PrintString(string)\n",
          "Exports     :\n  main$\n", "Strings     :\n  \"hello\"\n",
          "  string s$ = (0) \"hello\"\n", "  float f$ = 1.5\n",
          "line 3, absolute offset 0, (0 relative to main$)\n", "TQ5 Vexil compiled script"})
        EXPECT_NE(dump.find(piece), std::string::npos) << piece << "\n" << dump;
}

TEST(VexilObjectData, RejectionsCarryTheirMessages) {
    struct Case {
        const char* what;
        Bytes image;
        const char* message;
    };
    std::vector<Case> cases;

    // A newer file version.
    {
        Bytes b = ExampleImage(false);
        // The version block follows the 40-byte header. Its first four bytes become 0x00010000,
        // and with the major number in the high half and the minor in the low half that reads as
        // 1.0, where the supported 0.5 is stored as 5.
        b[40] = 0, b[41] = 0, b[42] = 1, b[43] = 0; // 1.0
        cases.push_back(
            {"version", b,
             "error: file version of v1.0 not supported by TQ5 virtual machine v0.5\n"});
    }
    // Two Code components.
    {
        SObjectWriter w(true);
        const Bytes code = {XOp_ReturnV, 0, 0, 0, 0};
        std::vector<Bytes> comps = {
            SObjectWriter::WriteComponent("Code", {}, std::vector<Bytes>{code}),
            SObjectWriter::WriteComponent("Code", {}, std::vector<Bytes>{code})};
        cases.push_back({"duplicate", SObjectWriter::WriteComponent("TQ5Vexil", {}, comps),
                         "error: duplicate component 'Code' in object data\n"});
    }
    // A component nobody reads.
    {
        std::vector<Bytes> comps = {
            SObjectWriter::WriteComponent("Whatever", {}, std::vector<Bytes>{{1, 2, 3}})};
        // The read fails although the sole message is a warning.
        cases.push_back({"unknown", SObjectWriter::WriteComponent("TQ5Vexil", {}, comps),
                         "warning: unrecognized component 'Whatever' in object data\n"});
    }
    // A known component whose header holds a negative size.
    {
        Bytes comp =
            SObjectWriter::WriteComponent("StringConsts", {}, std::vector<Bytes>{{'a', 0}});
        // Byte 23 is the top byte of the 32-bit data size at offset 20. With 0x80 there the size
        // of 2 becomes 0x80000002, which is negative as a signed number.
        comp[23] = 0x80;
        std::vector<Bytes> comps = {comp};
        // The rejected header counts as a component nobody took, so the fatal message is followed
        // by the warning.
        cases.push_back({"negative", SObjectWriter::WriteComponent("TQ5Vexil", {}, comps),
                         "fatal: corrupt/invalid data in header for component 'StringConsts'\n"
                         "warning: unrecognized component 'StringConsts' in object data\n"});
    }
    for (const Case& c : cases) {
        SObjectData data;
        RecordingReporter rep;
        EXPECT_FALSE(ReadImage(c.image, data, rep)) << c.what;
        EXPECT_EQ(rep.Texts(), c.message) << c.what;
        ASSERT_FALSE(rep.mMessages.empty());
        EXPECT_EQ(rep.mMessages[0].mSource, ZSource_Launcher);
    }
}

TEST(VexilObjectData, MessagesAreLocatedAtScriptAndComponent) {
    std::vector<Bytes> comps = {
        SObjectWriter::WriteComponent("Code", {}, std::vector<Bytes>{{XOp_ReturnV}}),
        SObjectWriter::WriteComponent("Code", {}, std::vector<Bytes>{{XOp_ReturnV}})};
    SObjectData data;
    RecordingReporter rep;
    ReadImage(SObjectWriter::WriteComponent("TQ5Vexil", {}, comps), data, rep, "room");
    ASSERT_EQ(rep.mMessages.size(), 1u);
    EXPECT_EQ(rep.mMessages[0].Format(), "TQ5 vexil launcher error at 'room' in component 'Code'\n"
                                         "duplicate component 'Code' in object data\n");
}

TEST(VexilObjectData, ShortOrForeignBuffersAreNotImages) {
    Bytes b(32, 0);
    std::memcpy(b.data(), "TQ5Vexil", 9);
    // 32 bytes are refused and 33 accepted although the rest is zero, so IsImage is a quick test
    // and says nothing about whether the content is valid.
    EXPECT_FALSE(SObjectData::IsImage(b.data(), b.size()));
    b.push_back(0);
    EXPECT_TRUE(SObjectData::IsImage(b.data(), b.size()));
    SObjectData data;
    RecordingReporter rep;
    EXPECT_FALSE(ReadImage(Bytes(b.begin(), b.begin() + 32), data, rep));
    EXPECT_EQ(rep.mErrors, 1u); // taken as source text, and no compiler is attached
}

// Images that decode but must never run.
TEST(VexilObjectData, VerifierRefusesUnsafeCode) {
    // build adds the faulty body to a main$ that the loop has already opened, so a case holds just
    // the instructions that matter.
    struct Case {
        const char* what;
        void (*build)(VexilAssembler&);
    };
    // In "operand past end" the last PushI has no operand bytes behind it. The branch in "branch
    // into an operand" aims at offset 1, inside the PushI that fills offsets 0 to 4: the code
    // decodes in sequence, yet the target is not the start of an instruction.
    const Case cases[] = {
        {"unknown opcode", [](VexilAssembler& a) { a.Op(static_cast<XVexilOpcode>(53)); }},
        {"operand past end", [](VexilAssembler& a) { a.Op(XOp_ReturnV).Op(XOp_PushI); }},
        {"branch outside code", [](VexilAssembler& a) { a.Op(XOp_Branch, 1000).End(); }},
        {"branch into an operand",
         [](VexilAssembler& a) { a.Op(XOp_PushI, 0).Op(XOp_Branch, 1).End(); }},
        {"pop of empty stack", [](VexilAssembler& a) { a.Op(XOp_Pop).End(); }},
        {"add of one cell", [](VexilAssembler& a) { a.Op(XOp_PushI, 1).Op(XOp_AddI).End(); }},
        {"missing variable", [](VexilAssembler& a) { a.Op(XOp_LoadI, 0).Op(XOp_Pop).End(); }},
        {"LoadS of an int",
         [](VexilAssembler& a) {
             a.Variable("i$", XVexilType_Int, 0);
             a.Op(XOp_LoadS, 0).Op(XOp_Pop).End();
         }},
        {"StoreS of a number",
         [](VexilAssembler& a) {
             a.String("x");
             // With "x" present, offset 0 is a valid initial value, so the number stored into s$
             // is the single fault.
             a.Variable("s$", XVexilType_String, 0);
             a.Op(XOp_PushI, 0).Op(XOp_StoreS, 0).End();
         }},
        {"PushS outside strings", [](VexilAssembler& a) { a.Op(XOp_PushS, 0).Op(XOp_Pop).End(); }},
        {"missing import",
         [](VexilAssembler& a) { a.Op(XOp_PushI, 0).Op(XOp_CallSysFunctionV, 0).End(); }},
        {"call without count",
         [](VexilAssembler& a) {
             a.Import("Foo", XVexilType_Void, {});
             // The argument count must be pushed before a call even when it is 0.
             a.Op(XOp_CallSysFunctionV, 0).End();
         }},
        {"wrong count",
         [](VexilAssembler& a) {
             a.Import("Foo", XVexilType_Void, {XVexilType_Int});
             a.Op(XOp_PushI, 1).Op(XOp_PushI, 2).Op(XOp_CallSysFunctionV, 0).End();
         }},
        {"number as string argument",
         [](VexilAssembler& a) {
             a.Import("Foo", XVexilType_Void, {XVexilType_String});
             // Call pushes the argument count itself, so 1234 is the argument, and a plain number
             // may not stand in for a text.
             a.Op(XOp_PushI, 1234).Call(0).Op(XOp_Pop).End();
         }},
        {"call opcode against return type",
         [](VexilAssembler& a) {
             a.Import("Foo", XVexilType_Int, {});
             a.Op(XOp_PushI, 0).Op(XOp_CallSysFunctionS, 0).Op(XOp_Pop).End();
         }},
        {"IToF below the stack",
         [](VexilAssembler& a) { a.Op(XOp_PushI, 1).Op(XOp_IToF, 1).End(); }},
        {"depth differs at a join",
         [](VexilAssembler& a) {
             // BranchIfZero takes the 1, so the jump reaches j with an empty stack, while falling
             // through arrives there with the 7 on it.
             a.Op(XOp_PushI, 1).Jump(XOp_BranchIfZero, "j").Op(XOp_PushI, 7);
             a.Label("j");
             a.End();
         }},
        {"runs off the end", [](VexilAssembler& a) { a.Op(XOp_PushI, 1).Op(XOp_Pop); }},
        {"stack too deep",
         [](VexilAssembler& a) {
             // The <= pushes one cell more than kSMaxStackDepth.
             for (int i = 0; i <= kSMaxStackDepth; ++i)
                 a.Op(XOp_PushI, 0);
             a.End();
         }},
    };
    for (const Case& c : cases) {
        VexilAssembler a;
        a.Function("main$");
        c.build(a);
        SObjectData data;
        RecordingReporter rep;
        EXPECT_FALSE(ReadImage(a.Build(), data, rep)) << c.what;
        EXPECT_GE(rep.mErrors + rep.mFatals, 1u) << c.what;
    }
}

TEST(VexilObjectData, StringVariableNeedsAStringConstant) {
    VexilAssembler a;
    a.Variable("s$", XVexilType_String, 0); // no StringConsts at all
    a.Function("main$");
    a.End();
    SObjectData data;
    RecordingReporter rep;
    // Refused although main$ does not touch s$: the initial value is an offset, and there is no
    // string it could point to.
    EXPECT_FALSE(ReadImage(a.Build(), data, rep));
}

// Every truncation and a sweep of byte changes of a valid image is refused or read cleanly;
// the sanitizers catch any read outside the buffer.
TEST(VexilObjectData, DamagedImagesNeverReadOutOfBounds) {
    VexilAssembler a(false);
    int imp = a.Import("Foo", XVexilType_Int, {XVexilType_String, XVexilType_Int});
    std::uint32_t s = a.String("text");
    a.Variable("v$", XVexilType_Int, 0);
    a.Function("main$");
    a.Label("top");
    // The code mixes a string, an import, a variable and a backward branch, so the damage below
    // can hit several kinds of reference. The stack is empty again at the jump to top, as the
    // verifier demands where paths join.
    a.Op(XOp_PushS, s).Op(XOp_GetString).Op(XOp_PushI, 3).Call(imp).Op(XOp_StoreI, 0);
    a.Op(XOp_LoadI, 0).Jump(XOp_BranchIfZero, "top").Op(XOp_Yield).End();
    Bytes image = a.Build();
    {
        // The intact image has to read, or the refusals below would prove nothing.
        SObjectData data;
        RecordingReporter rep;
        ASSERT_TRUE(ReadImage(image, data, rep)) << rep.Texts();
    }
    for (std::size_t n = 0; n < image.size(); ++n) {
        Bytes cut(image.begin(), image.begin() + static_cast<long>(n));
        SObjectData data;
        RecordingReporter rep;
        EXPECT_FALSE(ReadImage(cut, data, rep)) << n;
    }
    for (std::size_t at = 0; at < image.size(); ++at)
        for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            // Each byte in turn takes five values, among them 0x7F and 0x80 on either side of the
            // sign change. The result of the read is not checked, since some changes, such as
            // another letter in a name, can still give a valid image.
            Bytes bad = image;
            bad[at] = v;
            SObjectData data;
            RecordingReporter rep;
            ReadImage(bad, data, rep);
        }
}

} // namespace
