// Result names, report texts and the result check.
#include "engine/display/dx_errors.h"
#include "platform/display/dd_codes.h"
#include "tests/display/display_fixture.h"

#include <set>
#include <thread>

namespace {

// Several DirectDraw results are plain COM or Win32 codes under another name: 0x80004005 is also
// E_FAIL, and 0x80070057 is E_INVALIDARG. The lookup has to answer these with the DirectDraw name.
TEST(DirectXErrors, TableNamesAreUniqueAndSharedCodesNameTheDisplayResult) {
    struct Row {
        std::uint32_t code;
        const char* name;
    };
    const Row rows[] = {{0x00000000u, "DD_OK"},
                        {0x80004005u, "DDERR_GENERIC"},
                        {0x80070057u, "DDERR_INVALIDPARAMS"},
                        {0x8007000Eu, "DDERR_OUTOFMEMORY"},
                        {0x80004001u, "DDERR_UNSUPPORTED"},
                        {0x887601C2u, "DDERR_SURFACELOST"},
                        {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
                        {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
                        {0x88780096u, "DSERR_BUFFERLOST"},
                        {0x887602F8u, "D3DERR_SCENE_IN_SCENE"},
                        {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
                        {0x80004003u, "E_POINTER"}};
    for (const Row& row : rows)
        EXPECT_STREQ(GetDirectXErrorName(static_cast<std::int32_t>(row.code)), row.name)
            << std::hex << row.code;
    std::set<std::string> names;
    int rowsSeen = 0;
    // The table ends at a row whose name is null. A set refuses a second insert of the same text,
    // so a repeated name fails here and is printed.
    for (const GDirectXErrorRow* row = GetDirectXErrorTable(); row->name; ++row, ++rowsSeen)
        EXPECT_TRUE(names.insert(row->name).second) << row->name;
    EXPECT_GT(rowsSeen, 190);
    // For a code without a row, one lookup returns null and the other falls back to the code in
    // hex.
    EXPECT_EQ(GetDirectXErrorName(static_cast<std::int32_t>(0x8876FFFFu)), nullptr);
    EXPECT_STREQ(GetDirectXResultName(static_cast<std::int32_t>(0x8876FFFFu)), "0x8876FFFF");
}

TEST(DirectXErrors, ReportTextsOfNamedAndUnnamedCodes) {
    EXPECT_STREQ(FormatDirectXError(plat::DDERR_GENERIC, nullptr, 0),
                 "DirectX error DDERR_GENERIC");
    EXPECT_STREQ(FormatDirectXError(plat::DDERR_GENERIC, "a.cpp", 7),
                 "DirectX error DDERR_GENERIC, file=a.cpp, line=7");
    // An unnamed code is taken apart as an HRESULT: the top bit of 0x8876FFFF gives the failure
    // severity, 0x876 the facility and the low 16 bits the code.
    EXPECT_STREQ(FormatDirectXError(static_cast<std::int32_t>(0x8876FFFFu), nullptr, 0),
                 "DirectX error 0x8876FFFF\n[severity='Fail (COERROR)', facility='DirectDraw', "
                 "code=0xFFFF]");
    EXPECT_STREQ(FormatDirectXError(static_cast<std::int32_t>(0x8878FFFEu), "f", 1),
                 "DirectX error 0x8878FFFE, file=f, line=1\n[severity='Fail (COERROR)', "
                 "facility='DirectSound', code=0xFFFE]");
    // With the top bit clear the severity is success; facility 0x12 has no name, so its number is
    // shown, without leading zeros.
    EXPECT_STREQ(FormatDirectXError(0x00120003, nullptr, 0),
                 "DirectX error 0x120003\n[severity='Success', facility='Unknown (0x12)', "
                 "code=0x3]");
}

TEST(DirectXErrors, TextBuffersBelongToTheirThread) {
    const char* mine = GetDirectXResultName(static_cast<std::int32_t>(0x8876FFF1u));
    std::thread other([] { GetDirectXResultName(static_cast<std::int32_t>(0x8876FFF2u)); });
    // Joining first ensures the other thread has written its text; a buffer shared by both would
    // now read 0x8876FFF2.
    other.join();
    EXPECT_STREQ(mine, "0x8876FFF1");
}

TEST(DirectXErrors, CheckFailsWithoutAnEngineButDoesNotLog) {
    ASSERT_EQ(GetEngine(), nullptr);
    EXPECT_EQ(CheckDirectXResult(plat::DDERR_GENERIC, nullptr, 0, false), plat::DDERR_GENERIC);
    EXPECT_EQ(CheckDirectXResult(plat::DD_OK, nullptr, 0, false), 0);
}

class DirectXCheck : public DisplayTest {};

TEST_F(DirectXCheck, LostSurfacesAreNotReportedOtherFailuresAreAndFatalThrows) {
    // A lost surface comes back as 0, just like success, so callers can't tell the two apart from
    // the result.
    EXPECT_EQ(CheckDirectXResult(plat::DDERR_SURFACELOST, nullptr, 0, false), 0);
    EXPECT_TRUE(engine->errors.empty());
    EXPECT_EQ(CheckDirectXResult(plat::DDERR_GENERIC, nullptr, 0, false), plat::DDERR_GENERIC);
    ASSERT_EQ(engine->errors.size(), 1u);
    EXPECT_EQ(engine->errors[0], "DirectX error DDERR_GENERIC");
    EXPECT_ANY_THROW(CheckDirectXResult(plat::DDERR_OUTOFMEMORY, nullptr, 0, true));
    EXPECT_TRUE(
        engine->HasError("DirectX call failure: 'DirectX error DDERR_OUTOFMEMORY' (0x8007000E)"));
}

TEST(DirectXErrors, BlendCapsInFixedColumns) {
    char text[200];
    DescribeBlendCaps(plat::D3DPBLENDCAPS_ONE | plat::D3DPBLENDCAPS_SRCALPHASAT, text, sizeof text);
    // A flag that is not set leaves blanks as wide as its name and the space after it: 5 for ZERO,
    // then 88 for the eight names between ONE and SRCALPHASAT.
    EXPECT_EQ(std::string(text),
              std::string(5, ' ') + "ONE " + std::string(88, ' ') + "SRCALPHASAT ");
}

} // namespace
