// Hardware description files: device patterns, INCLUDE and EXCLUDE, keys, values and overrides.
#include "engine/display/hardware_config.h"
#include "engine/display/render_device.h"
#include "tests/display/display_fixture.h"

namespace {

// Vendor 4634, device 50, driver version 4.11.01.0500.
GDeviceIdentity Identity(std::uint32_t vendor = 4634) {
    GDeviceIdentity id;
    // The order is the one patterns are written in: vendor, device, two further numbers, then the
    // four parts of the driver version.
    const std::uint32_t values[8] = {vendor, 50, 0x12345678, 2, 4, 11, 1, 500};
    std::copy(values, values + 8, id.values);
    return id;
}

TEST(HardwarePatterns, FieldsMatchAsNumberRanges) {
    struct Case {
        const char* pattern;
        bool matches;
    };
    // Fields left out match anything, so an empty pattern takes every device. "-50" has only an
    // upper bound and includes 50, while "-49" does not. Comma and dot both separate fields.
    // Leading zeros do not mean octal: 0500 is 500. A number too large for 32 bits must fail to
    // match and not wrap round to some other value.
    const Case cases[] = {
        {"", true},
        {"4634,?", true},
        {"4634", true},
        {"4318", false},
        {"4634,1-99,?,?,4.11.1.500", true},
        {"4634,1-99,?,?,4.11.1.0", false},
        {"4634,1-99,?,?,4.11.01.0500", true},
        {"4634,-50", true},
        {"4634,-49", false},
        {"4634 , 50 // the rest is a comment 1,2", true},
        {"?,?,?,?,?,?,?,499", false},
        {"?.?.?.?.?.?.?.500-600", true},
        {"99999999999999999999", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchDevicePattern(Identity(), c.pattern), c.matches) << c.pattern;
}

class HardwareConfig : public DisplayTest {};

// The caret must stand under the offending character. "Number expected: " is 17 characters long
// and the x comes first; "Separator expected: " is 20 long and the semicolon follows four digits.
// After the skip, parsing goes on and the rest still matches.
TEST_F(HardwareConfig, BadPatternCharactersAreLoggedWithACaretAndSkipped) {
    EXPECT_TRUE(MatchDevicePattern(Identity(), "x4634"));
    EXPECT_TRUE(engine->HasLog("Number expected: x4634"));
    EXPECT_TRUE(engine->HasLog(std::string(17, ' ') + "^"));
    EXPECT_TRUE(MatchDevicePattern(Identity(), "4634;50"));
    EXPECT_TRUE(engine->HasLog("Separator expected: 4634;50"));
    EXPECT_TRUE(engine->HasLog(std::string(20 + 4, ' ') + "^"));
}

// Keys take effect only after a matching INCLUDE in their own section, so MaxSizeY=64 is ignored.
// EXCLUDE then stops the section for vendor 4318 alone. A bad value, an unknown key or a missing
// value is logged without ending the section: MipLodBias after the bad MinSizeX still applies.
TEST_F(HardwareConfig, SectionsApplyFromTheirMatchingIncludeAndStopAtAMatchingExclude) {
    GRenderDevice record;
    record.mMaxSizeX = 1024;
    const char* text = "[Early key]\n"
                       "MaxSizeY=64\n"
                       "INCLUDE=4634,?\n"
                       "MaxSizeX=256\n"
                       "[All but 4318]\n"
                       "INCLUDE=?\n"
                       "EXCLUDE=4318\n"
                       "BlendStages=1\n"
                       "[Bad value]\n"
                       "INCLUDE=?\n"
                       "MinSizeX=abc\n"
                       "MipLodBias=-0.5\n"
                       "Bogus=1\n"
                       "ShaderTex\n";
    ApplyHardwareConfigText(Identity(), record, "HARDWARE.CFG", text, 1);
    EXPECT_EQ(record.mMaxSizeX, 256);
    EXPECT_EQ(record.mMaxSizeY, 0);
    EXPECT_EQ(record.mBlendStages, 1u);
    EXPECT_EQ(record.mMinSizeX, 0);
    EXPECT_EQ(record.mMipLodBias, -0.5f);
    EXPECT_TRUE(engine->HasError("OVERRIDE: Forcing MaxSizeX to 256"));
    // The override line shows the raw text and appears even though abc is then rejected and the
    // field keeps 0.
    EXPECT_TRUE(engine->HasError("OVERRIDE: Forcing MinSizeX to abc"));
    EXPECT_FALSE(engine->HasError("OVERRIDE: Forcing MaxSizeY to 64"));
    EXPECT_TRUE(engine->HasLog("MinSizeX had bad value: abc"));
    EXPECT_TRUE(engine->HasLog("Unrecognized key in HARDWARE.CFG: Bogus"));
    EXPECT_TRUE(engine->HasLog("Missing value for key ShaderTex in HARDWARE.CFG"));

    GRenderDevice other;
    ApplyHardwareConfigText(Identity(4318), other, "HARDWARE.CFG", text, 0);
    EXPECT_EQ(other.mBlendStages, 0u);
    EXPECT_EQ(other.mMaxSizeX, 0);
}

// All three values go into the same record, so the last matching one stays: 1.5, then 1.25, then
// 0.75. These fractions are exact in binary, which makes the equality checks reliable.
TEST_F(HardwareConfig, TheLaterSectionAndTheLocalFileWin) {
    GRenderDevice record;
    const GDeviceIdentity id = Identity();
    ApplyHardwareConfigText(
        id, record, "HARDWARE.CFG",
        "[a]\nINCLUDE=?\nDefaultGamma=1.5\n[b]\nINCLUDE=4634\nDefaultGamma=1.25\n", 0);
    EXPECT_EQ(record.mDefaultGamma, 1.25f);
    ApplyHardwareConfigText(id, record, "LOCALHW.CFG", "[mine]\nINCLUDE=?\ndefaultgamma=0.75\n", 0);
    EXPECT_EQ(record.mDefaultGamma, 0.75f);
    // Pass 0 logs no overrides.
    EXPECT_TRUE(engine->errors.empty());
}

TEST(HardwareKeys, EveryKeyIsFoundWithoutRegardToCase) {
    // Pins the size of the key table, so adding or removing a key means changing this number too.
    EXPECT_EQ(GetHardwareKeyCount(), 35);
    ASSERT_NE(FindHardwareKey("maxsizex"), nullptr);
    EXPECT_STREQ(FindHardwareKey("maxsizex")->name, "MaxSizeX");
    // A key must match over its whole length; the beginning of a name is not enough.
    EXPECT_EQ(FindHardwareKey("MaxSize"), nullptr);
    EXPECT_EQ(FindHardwareKey(nullptr), nullptr);
    GRenderDevice record;
    for (const char* key : {"ShaderTex", "ShaderTexModDiffuse", "ShaderTexMod2xDiffuse",
                            "ShaderTexModTex", "ShaderTexMod2xTex"}) {
        // An empty INCLUDE acts like an empty pattern and matches every device. The record is
        // shared by all passes, so the flags add up until the range from kShaderTex on is valid,
        // while kShaderDiffuse has no key here and stays off.
        const std::string text = std::string("[s]\nINCLUDE=\n") + key + "=1\n";
        ApplyHardwareConfigText(Identity(), record, "HARDWARE.CFG", text, 0);
    }
    for (int s = kShaderTex; s < kShaderCount; ++s)
        EXPECT_TRUE(record.mShaders[s].valid) << s;
    EXPECT_FALSE(record.mShaders[kShaderDiffuse].valid);
}

} // namespace
