/*
 * Checks what binding makes of a script image: a program whose imports are matched to system
 * exports and whose variables have their starting values. A bind test assembles an image in
 * memory, passes it through BindImage, then inspects the program, the collected messages and the
 * result, all held in one Bound. The last test needs no image and checks only what construction
 * sets.
 */
#include "engine/script/object_data.h"
#include "engine/script/report_message.h"
#include "engine/script/reporter.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_program.h"
#include "engine/script/vexil_types.h"
#include "tests/support/vexil_assembler.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class LastMessage : public ZReporter {
public:
    // Calls the base first, since that keeps counts such as mErrors, then appends, so the strings
    // hold every message in order and not just the latest.
    void Report(const ZReportMessage& m) override {
        ZReporter::Report(m);
        mText += m.mText + "\n";
        mLocations += m.mLocation + "\n";
    }
    std::string mText;
    std::string mLocations;
};

struct Bound {
    XVexilProgram program{0};
    LastMessage reporter;
    bool ok = false;
};

// The table and context die on return, so what a test later reads from the program must not live
// in either. A failed read leaves only this helper, because ASSERT_TRUE returns from the function
// it stands in; the test goes on with ok still false.
void BindImage(Bound& b, VexilAssembler& a) {
    XVexilExportTable table;
    XVexilLoadContext ctx;
    ctx.mpReporter = &b.reporter;
    auto image = std::make_unique<SObjectData>();
    auto bytes = a.Build();
    ASSERT_TRUE(image->Read("prog", bytes.data(), bytes.size(), ctx)) << b.reporter.mText;
    b.ok = b.program.Bind(std::move(image), ctx, table, 77);
}

TEST(VexilProgram, ImportsBindIgnoringCase) {
    VexilAssembler a;
    a.Import("getflag", XVexilType_Int, {XVexilType_String});
    a.Function("main$");
    a.End();
    Bound b;
    BindImage(b, a);
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.program.mActive);
    EXPECT_EQ(b.program.mLastUse, 77u);
    ASSERT_EQ(b.program.mImports.size(), 1u);
    EXPECT_STREQ(b.program.mImports[0]->mName, "GetFlag");
    EXPECT_EQ(b.program.GetName(), "prog");
}

TEST(VexilProgram, UnresolvedImportsAreReportedAndFailTheBind) {
    VexilAssembler a;
    a.Import("GetFlag", XVexilType_Int, {XVexilType_Int});
    a.Import("NoSuchThing", XVexilType_Void, {});
    a.Function("main$");
    a.End();
    Bound b;
    BindImage(b, a);
    EXPECT_FALSE(b.ok);
    EXPECT_FALSE(b.program.mActive);
    // The bind goes on past the first bad import: GetFlag exists but takes a string, not an int,
    // and NoSuchThing is still looked up.
    EXPECT_EQ(b.reporter.mErrors, 2u);
    EXPECT_EQ(b.reporter.mText,
              "Vexil file uses SysExport 'GetFlag' - function specifier does not match pattern "
              "found in TQ5 system\n"
              "Vexil file uses SysExport 'NoSuchThing' - not found in TQ5 system\n");
    // Binding reads no component: the messages name the program alone.
    EXPECT_EQ(b.reporter.mLocations, "'prog'\n'prog'\n");
}

TEST(VexilProgram, VariablesStartFromTheImage) {
    VexilAssembler a;
    std::uint32_t first = a.String("first");
    std::uint32_t second = a.String("second");
    a.Variable("s$", XVexilType_String, first);
    a.Variable("t$", XVexilType_String, second);
    // Starting values are raw 32-bit patterns, so -5 goes in as 0xFFFFFFFB and must come back as
    // -5.
    a.Variable("i$", XVexilType_Int, static_cast<std::uint32_t>(-5));
    a.Variable("f$", XVexilType_Float, static_cast<std::uint32_t>(XVexilFromFloat(0.25f)));
    a.Function("main$");
    a.End();
    Bound b;
    BindImage(b, a);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(b.program.mVariables.size(), 4u);
    EXPECT_EQ(XVexilToString(b.program.mVariables[0]), b.program.StringAddress(0));
    EXPECT_STREQ(XVexilToString(b.program.mVariables[0]), "first");
    EXPECT_STREQ(XVexilToString(b.program.mVariables[1]), "second");
    EXPECT_EQ(XVexilToInt(b.program.mVariables[2]), -5);
    EXPECT_EQ(XVexilToFloat(b.program.mVariables[3]), 0.25f);
    EXPECT_EQ(b.program.StringAddress(1000), nullptr);
}

TEST(VexilProgram, NoImportsOrVariablesBindEmpty) {
    VexilAssembler a;
    a.Function("main$");
    a.End();
    Bound b;
    BindImage(b, a);
    EXPECT_TRUE(b.ok);
    EXPECT_TRUE(b.program.mImports.empty());
    EXPECT_TRUE(b.program.mVariables.empty());
    b.program.Destroy();
    EXPECT_EQ(b.program.GetImage(), nullptr);
    EXPECT_FALSE(b.program.mActive);
}

TEST(VexilProgram, ANewProgramTakesTheNextIdAndIsLastUsedNow) {
    XVexilProgram one(5), two(9);
    // The sum is computed as an int; the cast wraps 65536 back to 0, so the check also holds if
    // the first id is 65535.
    EXPECT_EQ(static_cast<std::uint16_t>(one.mId + 1), two.mId);
    EXPECT_EQ(one.mLastUse, 5u);
    EXPECT_EQ(two.mLastUse, 9u);
}

} // namespace
