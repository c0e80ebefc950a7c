/*
 * Config texts are scanned into a CharacterInfoTable, and the records it returns are compared with
 * what the keys or their defaults should give. The fixture loads characters before faces, since a
 * face's layer names can come from a character's base name. Lookups ignore case and return counted
 * holders. The later tests work without the table: FaceInfo is read straight from a section, blink
 * animations are picked by weight, and eye sprite grids are parsed.
 */
#include "app/actors/actor.h"
#include "app/actors/character_table.h"
#include "app/actors/time_blocks.h"
#include "engine/storage/config_file.h"
#include "tests/display/surface_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

constexpr float kDeg = 0.017453292f;

class CharacterFiles : public testing::Test {
protected:
    // Both config files are locals and gone on return, so later lookups rest on what the table has
    // kept itself.
    void LoadTexts(const std::string& characters, const char* faces) {
        SectionedConfigFile characterFile;
        characterFile.Scan(characters.c_str());
        table.LoadCharacters(characterFile);
        SectionedConfigFile faceFile;
        faceFile.Scan(faces);
        table.LoadFaces(faceFile);
    }
    CharacterInfoTable table;
};

// [Mia] has no keys, so the section name, in its own spelling, becomes the model, base and mouth
// name.
TEST_F(CharacterFiles, EmptySectionTakesDefaults) {
    LoadTexts("[Mia]\n", "");
    const RefHolder<CharacterInfo> mia = table.FindCharacter("MIA");
    ASSERT_TRUE(mia);
    EXPECT_EQ(mia->mModelName, "Mia");
    EXPECT_EQ(mia->mBaseName, "Mia");
    EXPECT_EQ(mia->mMouthName, "Mia");
    EXPECT_EQ(mia->mHeadMeshIndex, -1);
    const float limits[4] = {60, 40, 60, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(mia->mHeadLimits[i], limits[i] * kDeg) << i;
        // Without a comfortable field the limits are scaled by three quarters: 60 and 40 degrees
        // give 45 and 30.
        EXPECT_NEAR(mia->mHeadComfortableLimits[i], limits[i] * 0.75f * kDeg, 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(mia->mSoundMinDistance, 1.0e9f);
    EXPECT_TRUE(mia->mClothes.empty());
    EXPECT_FALSE(table.FindCharacter("nobody"));
}

TEST_F(CharacterFiles, KeysReadWithEarlierDefaultsAndClothesPerTimeBlock) {
    const std::string first = std::string("Clothes") + GetTimeBlockCode(1);
    const std::string second = std::string("Clothes") + GetTimeBlockCode(2);
    LoadTexts("[ego]\nModelName = egoA\nBaseName = hero\nHeadFOV = 90, 30, 80, 20\n"
              "HipAxesPointIndex = 7\nContAnim = walk\nMouthCoordinate = 3,4\n"
              "ClothesDefault = coat\n" +
                  first + " = suit\n" + second +
                  " =\nClothesNONE = pyjamas\n"
                  "HeadComfortableFOV = 1,2\n" +
                  std::string(),
              "");
    const RefHolder<CharacterInfo> ego = table.FindCharacter("egoa");
    ASSERT_TRUE(ego);
    // No mouth name is given, so it falls back on BaseName, not on the model name.
    EXPECT_EQ(ego->mMouthName, "hero");
    EXPECT_EQ(ego->mHipAxes[2], 7);
    EXPECT_EQ(ego->mContAnim, "walk");
    EXPECT_EQ(ego->mMouthCoordinate, GPoint(3, 4));
    EXPECT_FLOAT_EQ(ego->mHeadLimits[0], 90 * kDeg);
    // A malformed comfortable value is absent: three quarters of the limits just read.
    EXPECT_NEAR(ego->mHeadComfortableLimits[0], 67.5f * kDeg, 1e-6f);
    // The second block's empty value and ClothesNONE leave no entry. ClothesDefault is stored as
    // "default", while a time block keeps its whole key.
    EXPECT_EQ(ego->mClothes,
              (std::map<std::string, std::string>{{"default", "coat"}, {first, "suit"}}));
}

// Clothes named for time blocks 2 and 5: block 2's from 2 to 4, block 5's from 5 on, the
// default before.
TEST_F(CharacterFiles, AnActorWearsTheClothesOfTheLastTimeBlockThatNamesThem) {
    LoadTexts("[ego]\nClothesDefault = coat\nClothes" + std::string(GetTimeBlockCode(2)) +
                  " = suit\nClothes" + GetTimeBlockCode(5) + " = gown\n",
              "");
    const RefHolder<CharacterInfo> info = table.FindCharacter("ego");
    ASSERT_TRUE(info);
    const struct {
        int timeBlock;
        const char* clothes;
    } cases[] = {{0, "coat"}, {1, "coat"}, {2, "suit"}, {4, "suit"}, {5, "gown"}, {17, "gown"}};
    for (const auto& c : cases) {
        Actor actor("EGO", ModelObject::kTypeActor, 1, 0);
        actor.SetupCharacter(info.Get(), c.timeBlock);
        EXPECT_EQ(actor.mClothesAnm, c.clothes) << "time block " << c.timeBlock;
    }
}

TEST_F(CharacterFiles, FacesInheritFromDefaultAndUseBaseNames) {
    LoadTexts("[egoA]\nBaseName = hero\n[twin]\nBaseName = TWIN\n",
              "[Default]\nLeft Eye Name = eyeL\nEye Field Of View = 100, 80\nHead Radius = 6\n"
              "Face Name = never\n"
              "[plain]\n"
              "[egoA]\nBlink Anims = blink1, 3, blink2 , 1, dangling\n"
              "[hero]\nMouth Size = 10x4\nMouth Offset = 2, 3\n");
    const RefHolder<FaceInfo> plain = table.FindFace("PLAIN");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->mEyes.mLeftEyeName, "eyeL");
    // The name is built from the face's own section; the Face Name in [Default] does not reach it.
    EXPECT_EQ(plain->mFaceName, "plain_FACE");
    EXPECT_EQ(plain->mForehead.mName, "plain_FOREHEAD");
    EXPECT_EQ(plain->mEyelids.mName, "plain_EYELIDS");
    EXPECT_NEAR(plain->mEyes.mFieldOfView.x, 100 * kDeg, 1e-5f);
    // No short field is given, so it is three quarters of the full one: 80 degrees give 60.
    EXPECT_NEAR(plain->mEyes.mShortFieldOfView.y, 60 * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(plain->mEyes.mHeadRadius, 6.0f);
    EXPECT_TRUE(plain->mEyelids.mBlinkAnims.empty());
    EXPECT_EQ(plain->mEyelids.mBlinkFrequency, GPoint(5000, 12000));

    // A face named after a character takes the character's base name for its layers.
    const RefHolder<FaceInfo> ego = table.FindFace("egoA");
    ASSERT_TRUE(ego);
    EXPECT_EQ(ego->mFaceName, "hero_FACE");
    // The list is read as pairs of name and weight with blanks trimmed; dangling has no weight and
    // is dropped. Weights are stored as running sums, so 3 and 1 become 3 and 3 + 1 = 4, and the
    // total equals the last sum.
    ASSERT_EQ(ego->mEyelids.mBlinkAnims.size(), 2u);
    EXPECT_EQ(ego->mEyelids.mBlinkAnims[0].mName, "blink1");
    EXPECT_EQ(ego->mEyelids.mBlinkAnims[0].mCumulativeWeight, 3);
    EXPECT_EQ(ego->mEyelids.mBlinkAnims[1].mName, "blink2");
    EXPECT_EQ(ego->mEyelids.mBlinkAnims[1].mCumulativeWeight, 4);
    EXPECT_EQ(ego->mEyelids.mTotalWeight, 4);

    EXPECT_FALSE(table.FindFace("default"));
    // No face of its own: the base name's face; a base name equal to the model finds nothing.
    table = CharacterInfoTable();
    LoadTexts("[egoB]\nBaseName = hero\n[twin]\nBaseName = TWIN\n",
              "[hero]\nMouth Size = 10x4\nMouth Offset = 2, 3\n");
    const RefHolder<FaceInfo> viaBase = table.FindFace("egob");
    ASSERT_TRUE(viaBase);
    // The offset is the top left corner and the size is added to it: 2 + 10 = 12 and 3 + 4 = 7.
    EXPECT_EQ(viaBase->mMouth.mRect, GRect(2, 3, 12, 7));
    EXPECT_FALSE(table.FindFace("twin"));
}

TEST_F(CharacterFiles, RecordsOutliveTheTable) {
    LoadTexts("[Mia]\n", "[Mia]\n");
    RefHolder<FaceInfo> face = table.FindFace("mia");
    RefHolder<CharacterInfo> mia = table.FindCharacter("mia");
    // Assigning a new table drops the old one's references; the two holders taken above keep their
    // records alive.
    table = CharacterInfoTable();
    EXPECT_EQ(face->mFaceName, "Mia_FACE");
    EXPECT_EQ(mia->mModelName, "Mia");
}

TEST(FaceValues, UnusableValuesTakeDefaults) {
    ConfigFile file;
    file.Scan("[zero]\nEye Field Of View = 0, 90\nEye Short Field Of View = 200, 10\n"
              "[apart]\nEye Separation = 9\nHead Radius = 4\n"
              "[noradius]\nHead Radius = 0\n"
              "[nan]\nEye Field Of View = nan, nan\nHead Radius = nan\n"
              "[weights]\nBlink Anims = a, -5, b, 2\n");
    CapturingEngine engine;
    FaceInfo face;
    file.SetSection("zero");
    face.Read(file, nullptr, "zero");
    EXPECT_NEAR(face.mEyes.mFieldOfView.x, 120 * kDeg, 1e-5f);
    // 200 is refused too; the result is three quarters of the 120 just put in place, not of the 0
    // in the text.
    EXPECT_NEAR(face.mEyes.mShortFieldOfView.x, 90 * kDeg, 1e-5f);
    // All three must end with separation 2.5 and radius 4: [apart] has a usable radius but a
    // refused separation of 9, and the radii of 0 and NaN are replaced.
    for (const char* section : {"apart", "noradius", "nan"}) {
        file.SetSection(section);
        face.Read(file, nullptr, section);
        EXPECT_FLOAT_EQ(face.mEyes.mEyeSeparation, 2.5f) << section;
        EXPECT_FLOAT_EQ(face.mEyes.mHeadRadius, 4.0f) << section;
        // NaN fails every ordered comparison, so a plain check for too small a value would let it
        // through.
        EXPECT_TRUE(std::isfinite(face.mEyes.mFieldOfView.x)) << section;
    }
    file.SetSection("weights");
    face.Read(file, nullptr, "weights");
    ASSERT_EQ(face.mEyelids.mBlinkAnims.size(), 1u);
    EXPECT_EQ(face.mEyelids.mBlinkAnims[0].mName, "b");
    EXPECT_EQ(face.mEyelids.mTotalWeight, 2);
    EXPECT_TRUE(engine.Logged("faces.txt [zero] \"Eye Field Of View\""));
    EXPECT_TRUE(engine.Logged("faces.txt [apart] \"Eye Separation\""));
    EXPECT_TRUE(engine.Logged("faces.txt [weights] \"Blink Anims\""));
}

// Weights 3 and 1 share the draws 3:1, every draw picks one, and no weights pick nothing.
TEST(FaceValues, BlinkPickSharesTheDrawsAsTheWeightsSay) {
    FaceEyelidsInfo eyelids;
    EXPECT_EQ(eyelids.PickBlinkAnim(100), "");
    // The numbers are running sums: long has weight 3 and short 4 - 3 = 1. mTotalWeight has to
    // match the last sum.
    eyelids.mBlinkAnims = {{"long", 3}, {"short", 4}};
    eyelids.mTotalWeight = 4;
    std::map<std::string, int> picked;
    // Covers all 32768 draws, so the counts are exact: one unit of weight owns 32768 / 4 = 8192 of
    // them.
    for (int r = 0; r <= 32767; ++r)
        ++picked[eyelids.PickBlinkAnim(r)];
    EXPECT_EQ(picked["long"], 3 * 8192);
    EXPECT_EQ(picked["short"], 8192);
    EXPECT_EQ(picked.count(""), 0u);
    // The border is 3 * 8192 = 24576: the draw before it still scales to 2 of 4, below long's sum
    // of 3.
    EXPECT_EQ(eyelids.PickBlinkAnim(24575), "long");
    EXPECT_EQ(eyelids.PickBlinkAnim(24576), "short");
}

TEST(EyeSprites, ColumnsRowsAndDownSampling) {
    SectionedConfigFile file;
    // A value is columns, an x in either case, and rows. eyeC lacks the rows and gets no entry;
    // eyeD's unknown token changes nothing.
    file.Scan("[Eyes]\neyeA = 4X2\neyeB = 4x2, downsampleonly\neyeC = 4\neyeD = 3x5, other\n");
    EyeSpriteTable table;
    table.Load(file);
    const EyeSpriteTable::Entry* a = table.Find("EYEA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mColumns, 4);
    EXPECT_EQ(a->mRows, 2);
    EXPECT_TRUE(a->mEnlargeFirst);
    ASSERT_NE(table.Find("eyeB"), nullptr);
    EXPECT_FALSE(table.Find("eyeB")->mEnlargeFirst);
    EXPECT_EQ(table.Find("eyeC"), nullptr);
    ASSERT_NE(table.Find("eyeD"), nullptr);
    EXPECT_TRUE(table.Find("eyeD")->mEnlargeFirst);
}

} // namespace
