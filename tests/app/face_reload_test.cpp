// Loading the same save again and again: each load must leave the engine's tables and its
// surfaces as the first load left them, with the faces still composed on their models.
#include "app/actors/actor_face.h"
#include "engine/render/texture.h"
#include "tests/app/demo_run_fixture.h"

#include <map>
#include <string>

namespace {

// What each load may leave behind: the tables' slots, the resources in them, the textures' locks
// and the surface memory.
struct Holdings {
    int spriteSlots = 0, textureSlots = 0;
    int sprites = 0, textures = 0, textureLocks = 0;
    std::size_t surfaceBytes = 0;
    std::map<std::string, int> texturesByName, spritesByName;

    bool operator==(const Holdings&) const = default;
};

// A sprite its holder makes is named "#<serial>#<name>"; each load makes it with a new serial.
std::string WithoutSerial(std::string name) {
    if (const std::size_t end = name.find('#', 1); name.starts_with('#') && end != name.npos)
        name.erase(0, end + 1);
    return name;
}

// The pictures the faces compose for themselves (each face's image and its mouth at rest) and
// the eye grids they show, by name.
std::map<std::string, int> FacePictures(const Holdings& h) {
    std::map<std::string, int> pictures;
    for (const auto& [name, count] : h.spritesByName)
        if (name.ends_with("!FACE!SPRITE") || name.ends_with("!MOUTH") || name == "SUBSPRITE")
            pictures[name] = count;
    return pictures;
}

int Live(const GResourceTable& table) {
    int live = 0;
    for (int i = 0; i < table.GetCount(); ++i)
        live += table.GetAt(i) != nullptr ? 1 : 0;
    return live;
}

Holdings HoldingsOf(Ventrix& engine) {
    Holdings h;
    h.spriteSlots = engine.m_Sprites.GetCount();
    h.textureSlots = engine.m_Textures.GetCount();
    h.sprites = Live(engine.m_Sprites);
    h.textures = Live(engine.m_Textures);
    for (int i = 0; i < engine.m_Textures.GetCount(); ++i)
        if (const GResource* t = engine.m_Textures.GetAt(i)) {
            h.textureLocks += t->GetLockCount();
            ++h.texturesByName[t->GetName()];
        }
    for (int i = 0; i < engine.m_Sprites.GetCount(); ++i)
        if (const GResource* sprite = engine.m_Sprites.GetAt(i))
            ++h.spritesByName[WithoutSerial(sprite->GetName())];
    h.surfaceBytes = GetSurfaceBytesInUse();
    return h;
}

std::string Describe(const Holdings& h) {
    std::string text = "sprite slots " + std::to_string(h.spriteSlots) + ", texture slots " +
                       std::to_string(h.textureSlots) + ", sprites " + std::to_string(h.sprites) +
                       ", textures " + std::to_string(h.textures) + ", texture locks " +
                       std::to_string(h.textureLocks) + ", surface bytes " +
                       std::to_string(h.surfaceBytes) + "; twice:";
    for (const auto& [name, count] : h.texturesByName)
        if (count > 1)
            text += " " + name;
    return text;
}

} // namespace

// Madame Roux's storeroom saved once and loaded five times: every load holds the textures the
// first held (one entry of each face texture's name, no face texture locked for good) and as
// many face pictures as the game held before it (a save does not bring back pictures the faces
// make again), and from the first load on the sprite table and the surfaces grow no more. Her
// face is still the texture her model's face group shows.
TEST_F(DemoRoomRun, RepeatedLoadsOfOneSaveGrowNeitherTheTablesNorTheSurfaces) {
    GameEngine* game = StartInTheStoreroom();
    ASSERT_NE(game, nullptr) << Boxes();
    const std::string file = mGame / "again.tq5";
    ASSERT_TRUE(game->SaveGame(file, "again", true, 0)) << Boxes();
    const std::map<std::string, int> pictures = FacePictures(HoldingsOf(*game));
    ASSERT_EQ(pictures.count("ROUX!FACE!SPRITE"), 1u) << "her face is composed";
    ASSERT_EQ(pictures.count("SUBSPRITE"), 1u) << "eyes are shown from their grids";
    const auto load = [&] {
        EXPECT_TRUE(game->LoadGame(file)) << Boxes();
        Frame(*game, 20);
        return HoldingsOf(*game);
    };
    const Holdings first = load();
    for (const auto& [name, count] : first.texturesByName)
        EXPECT_EQ(count, 1) << name;
    EXPECT_EQ(FacePictures(first), pictures);
    for (int n = 2; n <= 5; ++n) {
        SCOPED_TRACE("load " + std::to_string(n));
        const Holdings now = load();
        EXPECT_EQ(FacePictures(now), pictures);
        EXPECT_EQ(now.textureSlots, first.textureSlots);
        EXPECT_EQ(now.textures, first.textures);
        EXPECT_EQ(now.textureLocks, first.textureLocks);
        EXPECT_EQ(now.texturesByName, first.texturesByName);
        EXPECT_EQ(now, first) << "first: " << Describe(first) << "\nnow: " << Describe(now);
    }
    Actor* roux = GetApp()->mAnimator->FindActorByNoun(NounTable::GetId("LANDLADY"));
    ASSERT_NE(roux, nullptr);
    ActorFace* face = roux->GetFace();
    ASSERT_NE(face, nullptr);
    render::GTexture* texture = render::GetTexture(*game, face->GetFaceTexture());
    ASSERT_NE(texture, nullptr);
    render::GModel* model = render::GetModel(*game, roux->mHandle);
    ASSERT_NE(model, nullptr);
    bool shown = false;
    for (int mesh = 0; mesh < model->GetMeshCount(); ++mesh)
        for (int group = 0; group < model->GetGroupCount(mesh); ++group)
            shown = shown || model->GetGroup(mesh, group)->m_Texture == face->GetFaceTexture();
    EXPECT_TRUE(shown) << "her model does not show her composed face";
}
