// The composed face reaches the model's texture: halved by averaging 2 x 2 blocks when the
// image is twice the texture's size, copied or stretched otherwise (textures are square powers of
// two).
#include "engine/core/runtime_class.h"
#include "engine/core/string_utils.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/render/model.h"
#include "tests/actors/face_rig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::uint16_t PixelAt(GSurface& s, int x, int y) {
    const std::uint16_t* bits = s.Lock(kLockRead);
    const std::uint16_t p = bits != nullptr ? bits[y * (s.GetPitch() / 2) + x] : 0;
    s.Unlock();
    return p;
}

// Each 565 channel of p lies between those of a and b, and p is neither.
bool Between(std::uint16_t p, std::uint16_t a, std::uint16_t b) {
    for (int shift : {0, 5, 11}) {
        const int mask = shift == 5 ? 0x3F : 0x1F;
        const int c = (p >> shift) & mask, ca = (a >> shift) & mask, cb = (b >> shift) & mask;
        if (c < std::min(ca, cb) || c > std::max(ca, cb))
            return false;
    }
    return p != a && p != b;
}

} // namespace

TEST(FaceTexture, TheComposedFaceReachesTextureOfEachSize) {
    struct Case {
        int face, texture;
    };
    for (const Case c : {Case{32, 16}, Case{32, 32}, Case{32, 64}}) {
        SCOPED_TRACE(testing::Message() << c.face << " on " << c.texture);
        FaceRig rig(c.face, c.texture);
        ASSERT_TRUE(rig.attached);
        rig.faceObject.ShowPartSprite(kFaceMouth, 0, "mouth_a", nullptr);
        rig.faceObject.ShowPartSprite(kFaceEyelids, 0, "lids_shut", nullptr);
        rig.faceObject.UpdateTexture(false);
        GSurface* texture = rig.Texture();
        GSprite* sprite = rig.engine.GetSprite(rig.faceObject.GetTargetSprite());
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(sprite, nullptr);
        GSurface& composed = *sprite->GetSurface();
        ASSERT_EQ(texture->GetSize(), GSize(c.texture, c.texture));
        ASSERT_EQ(composed.GetSize(), GSize(c.face, c.face));
        // Inside the mouth, the lids and the bare skin the texture shows what was composed.
        const int mouthX = 16, mouthY = 23, lidsX = 12, lidsY = 11, skinX = 2, skinY = 2;
        const auto texel = [&](int x, int y) {
            return PixelAt(*texture, x * c.texture / c.face, y * c.texture / c.face);
        };
        const std::uint16_t mouth = PixelAt(composed, mouthX, mouthY);
        const std::uint16_t lids = PixelAt(composed, lidsX, lidsY);
        const std::uint16_t skin = PixelAt(composed, skinX, skinY);
        EXPECT_NE(mouth, skin);
        EXPECT_NE(lids, skin);
        EXPECT_EQ(texel(mouthX, mouthY), mouth);
        EXPECT_EQ(texel(lidsX, lidsY), lids);
        EXPECT_EQ(texel(skinX, skinY), skin);
        if (c.texture * 2 == c.face) {
            // The lids begin on an odd row (9): the texel of rows 8 and 9 is their mean.
            EXPECT_TRUE(Between(PixelAt(*texture, 6, 4), skin, lids))
                << std::hex << PixelAt(*texture, 6, 4);
            EXPECT_EQ(PixelAt(*texture, 6, 5), lids);
        }
        // Opened again, the lids leave the skin and the eyes the base image had.
        rig.faceObject.RestorePartSprite(kFaceEyelids);
        rig.faceObject.UpdateTexture(false);
        EXPECT_EQ(texel(lidsX - 2, lidsY - 2), skin);
    }
}

TEST(FaceTexture, ASecondFaceOnTheSameModelReusesItsFaceTexture) {
    FaceRig rig(32);
    ASSERT_TRUE(rig.attached);
    render::GModel* model = render::GetModel(rig.engine, rig.handle);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(StrEqualNoCase(model->GetGroup(0, 0)->m_TextureName.c_str(), "hero!Face"));
    ActorFace again(&rig.random);
    ASSERT_TRUE(again.AttachTo(&rig.actor, rig.handle, "hero", rig.info, nullptr));
    EXPECT_EQ(again.GetFaceTexture(), rig.faceObject.GetFaceTexture());
    EXPECT_TRUE(StrEqualNoCase(model->GetGroup(0, 0)->m_TextureName.c_str(), "hero!Face"));
    again.Detach();
}

// The face texture is the face's own: a face that goes gives the model its texture back and
// takes its own out of the texture table, unless another face on the model still holds it.
TEST(FaceTexture, AFaceThatGoesTakesItsTextureOutOfTheTable) {
    FaceRig rig(32);
    ASSERT_TRUE(rig.attached);
    render::GModel* model = render::GetModel(rig.engine, rig.handle);
    ASSERT_NE(model, nullptr);
    ActorFace again(&rig.random);
    ASSERT_TRUE(again.AttachTo(&rig.actor, rig.handle, "hero", rig.info, nullptr));
    again.Detach();
    EXPECT_NE(rig.engine.m_Textures.FindByName("hero!Face"), nullptr) << "still worn by the first";
    rig.faceObject.Detach();
    EXPECT_EQ(rig.engine.m_Textures.FindByName("hero!Face"), nullptr);
    EXPECT_TRUE(StrEqualNoCase(model->GetGroup(0, 0)->m_TextureName.c_str(), "hero_face"));
}

// Every face alive is an instance of the registered class "ActorFace".
TEST(FaceTexture, EachLiveFaceIsCountedAsAnActorFace) {
    const GRuntimeClass* faces = GRuntimeClass::FindClassByName("ActorFace");
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->m_Version, 1);
    const std::size_t before = faces->GetInstanceCount();
    {
        FaceRig rig(32);
        EXPECT_EQ(faces->GetInstanceCount(), before + 1);
    }
    EXPECT_EQ(faces->GetInstanceCount(), before);
}

// A face event's eye sprite locked ahead of its frame stays locked until the unlock of that
// name; an unlock of a name never locked leaves it be.
TEST(FaceTexture, AnEyeSpriteLockedForAFaceEventHoldsUntilItsUnlock) {
    FaceRig rig(32);
    ASSERT_TRUE(rig.attached);
    const GResource* eye = rig.engine.m_Sprites.FindByName("eye_r");
    ASSERT_NE(eye, nullptr);
    const int resting = eye->GetLockCount();
    rig.faceObject.LockPartSprite(kFaceRightEye, "eye_r");
    EXPECT_EQ(eye->GetLockCount(), resting + 1);
    rig.faceObject.UnlockPartSprite(kFaceRightEye, "eye_l");
    EXPECT_EQ(eye->GetLockCount(), resting + 1);
    rig.faceObject.UnlockPartSprite(kFaceRightEye, "eye_r");
    EXPECT_EQ(eye->GetLockCount(), resting);
    rig.faceObject.UnlockPartSprite(kFaceRightEye, "eye_r");
    EXPECT_EQ(eye->GetLockCount(), resting);
}

TEST(FaceTexture, AFaceWhoseImageDoesNotLoadFailsAndLeavesTheModelItsTexture) {
    FaceRig rig(32);
    // The game's stand-in for missing textures is there; the face's own image is not.
    rig.Image("default", 4, 4, 0xFF00FF);
    const std::uint32_t model = rig.Model("ghost", "ghost_face");
    auto* info = new FaceInfo(*rig.info);
    info->mFaceName = "ghost_face";
    ActorFace face(&rig.random);
    Actor ghost("ghost", 0, 2, model);
    EXPECT_FALSE(face.AttachTo(&ghost, model, "ghost", RefHolder<FaceInfo>(info), nullptr));
    EXPECT_EQ(face.GetFaceTexture(), 0u);
    EXPECT_TRUE(StrEqualNoCase(
        render::GetModel(rig.engine, model)->GetGroup(0, 0)->m_TextureName.c_str(), "ghost_face"));
    face.UpdateTexture(true); // nothing to paint, nothing breaks
}

TEST(FaceTexture, AfterTheDisplayIsMadeAnewTheWholeFaceIsPaintedAgain) {
    FaceRig rig(32, 16);
    ASSERT_TRUE(rig.attached);
    GSurface* texture = rig.Texture();
    ASSERT_NE(texture, nullptr);
    const std::uint16_t skin = PixelAt(*texture, 1, 1);
    const auto scribble = [&] {
        std::uint16_t* bits = texture->Lock(kLockWrite);
        ASSERT_NE(bits, nullptr);
        bits[texture->GetPitch() / 2 + 1] = static_cast<std::uint16_t>(~skin);
        texture->Unlock();
    };
    scribble();
    rig.faceObject.UpdateTexture(false);
    EXPECT_NE(PixelAt(*texture, 1, 1), skin) << "nothing changed, nothing is painted";
    NoteSurfacesRestored();
    rig.faceObject.UpdateTexture(false);
    EXPECT_EQ(PixelAt(*texture, 1, 1), skin);
}
