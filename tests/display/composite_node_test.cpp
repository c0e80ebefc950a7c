// Composition nodes: a face with eyes and a mouth, redrawn in part and in full.
#include "engine/display/composite_node.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "tests/display/surface_fixture.h"

namespace {

// Builds small trees of composition nodes, draws them on 80x80 canvases and checks which pixels
// and dirty marks result. The main method is comparison: one tree is drawn, changed and drawn
// again in part, while a second tree built in the final state is drawn in full on a fresh canvas,
// and Same demands equal pixels. SetUp must create the part sprites before Face is called, since
// Face uses their handles. Children are kept in the order they were added, so index 0 is the left
// eye and 2 the mouth.
class CompositeTest : public SurfaceTest {
protected:
    // Each pixel gets a colour derived from its position, red rising with x and green with y. A
    // piece drawn at the wrong offset therefore differs from the right one, which a flat colour
    // would hide.
    std::uint32_t Sprite(const char* name, int w, int h, std::uint32_t base) {
        const std::uint32_t s = mEngine.CreateSprite(name, w, h, kKind565);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const GRect px(x, y, x + 1, y + 1);
                mEngine.FillSprite(s, base + static_cast<std::uint32_t>(x * 8 + y * 0x800), &px,
                                   1.0f);
            }
        return s;
    }
    // All canvases start with the same background, and no face reaches (0, 0), so that pixel
    // serves as the untouched colour.
    GSurface& Canvas(const char* name) {
        const std::uint32_t c = mEngine.CreateSprite(name, 80, 80, kKind565);
        mEngine.FillSprite(c, 0x203040, nullptr, 1.0f);
        return *mEngine.GetSprite(c)->GetSurface();
    }
    // A face at (10, 10) with two eyes and a mouth that reaches past its bottom edge.
    std::unique_ptr<CompositeNode> Face(GPoint leftEye) {
        auto face = std::make_unique<CompositeNode>(CompositeNode::kDrawsFirst, 0);
        face->SetSprite(mFace);
        face->SetRect(GRect(10, 10, 50, 50));
        // Child rectangles are in canvas coordinates, like the face's own, and not relative to the
        // face.
        auto add = [&](std::uint32_t sprite, GRect rect) {
            auto node = std::make_unique<CompositeNode>(CompositeNode::kDrawsFirst, 0);
            node->SetSprite(sprite);
            node->SetRect(rect);
            return face->AddChild(std::move(node));
        };
        add(mEye, GRect(leftEye.x, leftEye.y, leftEye.x + 6, leftEye.y + 4));
        add(mEye, GRect(34, 20, 40, 24));
        add(mMouth, GRect(22, 46, 38, 54));
        return face;
    }
    static bool Same(GSurface& a, GSurface& b) {
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y))
                    return ADD_FAILURE() << x << "," << y, false;
        return true;
    }
    void SetUp() override {
        SurfaceTest::SetUp();
        mFace = Sprite("face", 40, 40, 0x004000);
        mEye = Sprite("eye", 6, 4, 0x0000C0);
        mMouth = Sprite("mouth", 16, 8, 0xC00000);
    }
    std::uint32_t mFace = 0, mEye = 0, mMouth = 0;
};

} // namespace

TEST_F(CompositeTest, RedrawAfterAChildMovesEqualsAFullRedraw) {
    GSurface& incremental = Canvas("incremental");
    auto face = Face(GPoint(18, 20));
    EXPECT_TRUE(face->Draw(incremental, false));
    EXPECT_FALSE(face->Draw(incremental, false)); // nothing changed
    // The new place overlaps the old one. The strip the eye leaves behind must be filled from the
    // face again, or the old eye would remain visible there.
    face->GetChild(0)->MoveTo(GPoint(20, 22));
    EXPECT_TRUE(face->Draw(incremental, false));

    GSurface& full = Canvas("full");
    Face(GPoint(20, 22))->Draw(full, true);
    EXPECT_TRUE(Same(incremental, full));
    // The mouth is cut at the face's bottom edge.
    EXPECT_EQ(full.GetPixel(25, 52), full.GetPixel(0, 0));
    // The mouth covers rows 46 to 53 but the face ends before row 50, so row 52 shows the canvas
    // and row 49 does not.
    EXPECT_NE(full.GetPixel(25, 49), full.GetPixel(0, 0));
}

TEST_F(CompositeTest, SameValuesDirtyOnceLocksHoldAndMovesCarryChildren) {
    GSurface& canvas = Canvas("canvas");
    auto face = Face(GPoint(18, 20));
    face->Draw(canvas, false);
    CompositeNode& eye = *face->GetChild(0);
    eye.SetRect(eye.GetRect());
    eye.SetSprite(mEye);
    GBlitFx fx;
    fx.mFunction = kBlitAdd;
    // The eye had no effect until now, so this one is a change and marks it dirty. Setting it
    // again after a draw has cleared the mark must not.
    eye.SetBlitFx(&fx);
    EXPECT_TRUE(eye.IsDirty());
    face->Draw(canvas, false);
    eye.SetBlitFx(&fx);
    EXPECT_FALSE(eye.IsDirty());

    face->LockUpdates(true);
    // The move is by (2, 3). While the lock holds, the face reports no change, but its children
    // are carried along already.
    face->MoveTo(GPoint(12, 13));
    EXPECT_FALSE(face->IsDirty());
    GSurface& blank = Canvas("blank");
    face->Draw(blank, true); // the locked face is not drawn, only its children
    EXPECT_EQ(blank.GetPixel(13, 14), blank.GetPixel(0, 0));
    // Row 24 lies just below the eye's old rectangle and inside the new one, so this also shows
    // that the child is drawn at its moved place.
    EXPECT_NE(blank.GetPixel(21, 24), blank.GetPixel(0, 0));
    face->LockUpdates(false);
    EXPECT_TRUE(face->IsDirty());
    EXPECT_TRUE(face->GetChild(2)->IsDirty());
    EXPECT_EQ(face->GetChild(0)->GetRect(), GRect(20, 23, 26, 27));
    EXPECT_EQ(face->GetChild(2)->GetRect(), GRect(24, 49, 40, 57));
}

// Lids over the eye region they cover, drawn after it: shut, then open again (see-through but
// for a brow), the region shows once more, as a full redraw would draw it.
TEST_F(CompositeTest, ASeeThroughCoverThatChangesRedrawsWhatLiesBeneathIt) {
    const std::uint32_t shut = Sprite("shut", 12, 8, 0x808000);
    const std::uint32_t region = Sprite("region", 12, 8, 0x0000C0);
    const std::uint32_t open = mEngine.CreateSprite("open", 12, 8, kKind565);
    mEngine.FillSprite(open, 0xFF00FF, nullptr, 1.0f);
    const GRect brow(0, 0, 12, 1);
    mEngine.FillSprite(open, 0x301000, &brow, 1.0f);
    // From here on the magenta is see-through, and only the top row, the brow, still covers
    // anything.
    mEngine.GetSprite(open)->SetTransparent(true);
    const auto face = [&](std::uint32_t lids) {
        // The face is not drawn again for a change in its parts.
        auto root = std::make_unique<CompositeNode>(CompositeNode::kDrawsFirst,
                                                    CompositeNode::kNoRedrawForChild);
        root->SetSprite(mFace);
        root->SetRect(GRect(10, 10, 50, 50));
        // Without kDrawsFirst the lids are drawn after their child, which puts them on top of the
        // eye region.
        auto cover = std::make_unique<CompositeNode>(0, CompositeNode::kNoClip);
        cover->SetSprite(lids);
        cover->SetRect(GRect(15, 18, 27, 26));
        auto eye = std::make_unique<CompositeNode>(CompositeNode::kDrawsFirst, 0);
        eye->SetSprite(region);
        eye->SetRect(GRect(15, 18, 27, 26));
        cover->AddChild(std::move(eye));
        root->AddChild(std::move(cover));
        return root;
    };
    GSurface& incremental = Canvas("blinking");
    auto blinking = face(shut);
    blinking->Draw(incremental, false);
    // Drawing the open lids alone would leave the shut ones showing through the see-through part,
    // so the region beneath has to be drawn first.
    blinking->GetChild(0)->SetSprite(open);
    EXPECT_TRUE(blinking->Draw(incremental, false));
    GSurface& full = Canvas("opened");
    face(open)->Draw(full, true);
    EXPECT_TRUE(Same(incremental, full));
    EXPECT_EQ(full.GetPixel(20, 22), incremental.GetPixel(20, 22));
}
