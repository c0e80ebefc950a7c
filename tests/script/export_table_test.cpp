/*
 * Checks the table of functions that scripts call by name: the makeup of the builtin rows,
 * selected rows in full, lookup by name and the byte signatures that calls are matched against.
 * The last test builds a table from two rows of its own and reaches a plain C++ function through
 * the typed adapter. Tests construct their own table, so their order does not matter.
 */
#include "engine/script/vexil_export_table.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cctype>
#include <set>
#include <string>

namespace {

TEST(VexilExportTable, BuiltinsHaveTheDocumentedShape) {
    XVexilExportTable table;
    ASSERT_EQ(table.Size(), 449u);
    // Tallies indexed by the row's level and return type. The expected counts add up to the table
    // size both ways, 247 + 53 + 149 and 392 + 41 + 7 + 9 being 449, so a new builtin changes one
    // number in both groups as well as the size.
    int levels[3] = {}, returns[4] = {}, wait = 0, context = 0, mode = 0;
    std::set<std::string> lowered;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        const XVexilExport& fn = *table.At(i);
        ++levels[fn.mLevel];
        ++returns[fn.mReturnType];
        wait += (fn.mFlags & XVexilFlag_Wait) != 0;
        context += (fn.mFlags & XVexilFlag_Context) != 0;
        mode += (fn.mFlags & XVexilFlag_Mode) != 0;
        std::string name = fn.mName;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lowered.insert(name);
        // Compares two truth values, so it fails both for a debug row that has a handler and for
        // another row that lacks one.
        EXPECT_EQ(fn.mLevel == XVexilLevel_Debug, fn.mHandler == nullptr) << fn.mName;
        EXPECT_LE(fn.mParamCount, 9);
    }
    EXPECT_EQ(levels[0], 247);
    EXPECT_EQ(levels[1], 53);
    EXPECT_EQ(levels[2], 149);
    EXPECT_EQ(returns[0], 392);
    EXPECT_EQ(returns[1], 41);
    EXPECT_EQ(returns[2], 7);
    EXPECT_EQ(returns[3], 9);
    EXPECT_EQ(wait, 60);
    EXPECT_EQ(context, 9);
    EXPECT_EQ(mode, 74);
    // Names that differ in case alone would collapse in the set and make it smaller than the
    // table.
    EXPECT_EQ(lowered.size(), 449u);
    // Strictly below zero, so neighbours may not be equal either: the rows are sorted ignoring
    // case.
    for (std::size_t i = 1; i < table.Size(); ++i)
        EXPECT_LT(strcasecmp(table.At(i - 1)->mName, table.At(i)->mName), 0);
}

TEST(VexilExportTable, TellingRows) {
    XVexilExportTable table;
    struct Row {
        const char* name;
        const char* signature;
        std::uint32_t flags;
        int level;
    } rows[] = {
        {"Blink", "Blink(string actorName)", 4, 0},
        {"WalkTo", "WalkTo(string actorName, string positionName)", 1, 0},
        {"GetFlag", "int GetFlag(string flagName)", 4, 0},
        {"GetRandomFloat", "float GetRandomFloat(float lower, float upper)", 4, 0},
        {"GetCameraFOV", "float GetCameraFOV()", 0, 0},
        {"CallVexil", "CallVexil(string vexilFileName, string functionName)", 5, 0},
        {"Call", "Call(string functionName)", 7, 0},
        {"SetTimerMs", "SetTimerMs(int milliseconds)", 3, 0},
        {"GetCurrentVexilName", "string GetCurrentVexilName()", 6, 0},
        {"StartDialogue", "StartDialogue(string licensePlate, int numLines)", 5, 0},
        {"PlaySound", "PlaySound(string soundName)", 5, 0},
        {"PrintString", "", 0, 2},
        // Their texts name the parameters as the commands describe them.
        {"CallSceneFunction", "CallSceneFunction(String parameter)", 1, 0},
        {"IsActiveInvItem", "IsActiveInvItem(string itemName)", 0, 0},
    };
    for (const Row& r : rows) {
        const XVexilExport* fn = table.Lookup(r.name);
        ASSERT_NE(fn, nullptr) << r.name;
        EXPECT_STREQ(fn->mSignature, r.signature);
        EXPECT_EQ(fn->mFlags, r.flags) << r.name;
        EXPECT_EQ(fn->mLevel, r.level) << r.name;
    }
    // Where the text and the typed fields disagree, the typed fields hold.
    const XVexilExport* map = table.Lookup("SetBoundaryMap");
    ASSERT_NE(map, nullptr);
    // Signature bytes hold the return type, the parameter count and then one type per parameter:
    // here type 0, five parameters, one of type 3 and four of type 2.
    const std::uint8_t sig[] = {0, 5, 3, 2, 2, 2, 2};
    EXPECT_TRUE(XVexilExportTable::Matches(*map, sig, sizeof sig));
    EXPECT_EQ(table.Lookup("IsActorOnMap")->mReturnType, XVexilType_Int);
    EXPECT_EQ(table.Lookup("SaveGameText")->mParamCount, 2);
    EXPECT_EQ(table.Lookup("PreloadEntireVexilFile")->mParamCount, 1);
    EXPECT_EQ(table.Lookup("LookitModelX")->mParamCount, 9);
}

TEST(VexilExportTable, LookupComparesLengthAndLettersIgnoringCase) {
    XVexilExportTable table;
    const XVexilExport* getFlag = table.Lookup("GetFlag");
    ASSERT_NE(getFlag, nullptr);
    EXPECT_EQ(table.Lookup("getflag", -1), getFlag);
    // With a length of 7 the lookup sees just "GetFlag" of the longer text.
    EXPECT_EQ(table.Lookup("GetFlagInt", 7), getFlag);
    EXPECT_EQ(table.Lookup("GetFla", -1), nullptr);
    EXPECT_EQ(table.Lookup("GetFla", 7), nullptr); // shorter text than the length
    EXPECT_EQ(table.Lookup(nullptr), nullptr);
}

TEST(VexilExportTable, SignatureMatch) {
    XVexilExportTable table;
    const XVexilExport& walk = *table.Lookup("WalkTo");
    const std::uint8_t same[] = {0, 2, 3, 3};
    const std::uint8_t secondDiffers[] = {0, 2, 3, 1};
    const std::uint8_t countDiffers[] = {0, 1, 3};
    const std::uint8_t returnDiffers[] = {1, 2, 3, 3};
    EXPECT_TRUE(XVexilExportTable::Matches(walk, same, sizeof same));
    EXPECT_FALSE(XVexilExportTable::Matches(walk, secondDiffers, sizeof secondDiffers));
    EXPECT_FALSE(XVexilExportTable::Matches(walk, countDiffers, sizeof countDiffers));
    EXPECT_FALSE(XVexilExportTable::Matches(walk, returnDiffers, sizeof returnDiffers));
    // Three of the four bytes are passed: the count still says two parameters, but the second type
    // is cut off.
    EXPECT_FALSE(XVexilExportTable::Matches(walk, same, 3)); // truncated
    EXPECT_TRUE(XVexilExportTable::MatchesReturn(*table.Lookup("GetScore"), XVexilType_Int));
}

// The script result travels through ReturnInt, while the C++ return value is what the handler call
// hands back to its caller.
int Sum(XVexilCall& call, int a, float b, const char* s) {
    call.ReturnInt(a + static_cast<int>(b) + static_cast<int>(std::string(s).size()));
    return 1;
}

TEST(VexilExportTable, OwnTableAndTypedAdapter) {
    // The type list repeats Sum's parameters in order, int, float and string, and has to stay in
    // step with them.
    static const XVexilExport kSum("Sum", "", &XVexilAdapt<&Sum>, 0, 0, XVexilType_Int,
                                   {XVexilType_Int, XVexilType_Float, XVexilType_String});
    static const XVexilExport kAlpha("alpha", "", nullptr, 0, 2, XVexilType_Void, {});
    const XVexilExport* list[] = {&kSum, &kAlpha};
    XVexilExportTable table(2, list);
    ASSERT_EQ(table.Size(), 2u);
    // Listed second but found first: ignoring case "alpha" sorts before "Sum", whereas plain byte
    // order would put the capital S ahead.
    EXPECT_STREQ(table.At(0)->mName, "alpha");
    const char text[] = "four";
    XVexilCell args[] = {XVexilFromInt(3), XVexilFromFloat(2.5f), XVexilFromString(text)};
    XVexilCell result = 0;
    XVexilCall call(kSum, false, nullptr, nullptr, &result, args);
    EXPECT_EQ(table.Lookup("SUM")->mHandler(call), 1);
    // 3 + 2 + 4: the float 2.5 is cut to 2 and "four" has four letters.
    EXPECT_EQ(XVexilToInt(result), 9);
}

} // namespace
