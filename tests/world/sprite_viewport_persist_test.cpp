// The saved form of a sprite view: its supersampling factors are one member of two ints, in
// both forms; an older text save that named the two factors one by one still reads.
#include "app/world/stage/sprite_viewport.h"
#include "engine/storage/member_persist.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const GRect kRect(0, 0, 80, 60);

void ReadInto(SpriteViewport& view, const std::string& data, bool text) {
    PersistRead(data, text, "SpriteViewport",
                [&](GPersistState& s) { SpriteViewport::PersistMembers(&view, s, 1); });
}

TEST(SpriteViewportSaves, TheFactorsAreOneMemberAndOlderTextSavesNamedThemOneByOne) {
    for (const bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        SpriteViewport saved(kRect, SpriteViewport::kModeScreen);
        saved.SetAntialiasScale(3, 2);
        const std::string data = PersistWrite(text, "SpriteViewport", [&](GPersistState& s) {
            SpriteViewport::PersistMembers(&saved, s, 1);
        });
        if (text) {
            EXPECT_NE(data.find("mAntialiasScale = 3,2"), std::string::npos) << data;
            EXPECT_EQ(data.find("mAntialiasScale0"), std::string::npos) << data;
        }
        SpriteViewport loaded(kRect, SpriteViewport::kModeScreen);
        ReadInto(loaded, data, text);
        EXPECT_EQ(loaded.mAntialiasScale[0], 3);
        EXPECT_EQ(loaded.mAntialiasScale[1], 2);
        EXPECT_TRUE(loaded.NeedsRedraw());
    }

    // The members as an older text save wrote them.
    const std::string older = PersistWrite(true, "SpriteViewport", [](GPersistState& s) {
        int mode = SpriteViewport::kModeScreen, horizontal = 4, vertical = 2, user = 0;
        int render = 0xffff;
        PersistInt(s, "mMode", mode, 0);
        PersistInt(s, "mAntialiasScale0", horizontal, 1);
        PersistInt(s, "mAntialiasScale1", vertical, 1);
        PersistInt(s, "mUserOptions", user, 0);
        PersistInt(s, "mRenderOptions", render, 0xffff);
    });
    SpriteViewport loaded(kRect, SpriteViewport::kModeScreen);
    ReadInto(loaded, older, true);
    EXPECT_EQ(loaded.mAntialiasScale[0], 4);
    EXPECT_EQ(loaded.mAntialiasScale[1], 2);
}

} // namespace
