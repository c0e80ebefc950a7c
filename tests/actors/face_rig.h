#pragma once
// A composed face outside the game: a headless 565 display, a temporary directory of face
// images (base, two eyes, shut lids and two mouth shapes) and a one-triangle model whose group
// wears the face's texture. The texture may be made smaller than the face image beforehand,
// standing in for a texture a lower quality level reduced.
#include "app/actors/actor.h"
#include "app/actors/actor_face.h"
#include "app/actors/face_info.h"
#include "engine/core/random.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/render_device.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_hooks.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/render/texture_stage.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/model_tools/mod_writer.h"
#include "tools/mul_tools/mul_writer.h"

#include <memory>
#include <string>

struct FaceRig : TextureStage {
    // The eye colours differ from the lids' and the mouth shapes', so each layer shows.
    static constexpr std::uint32_t kSkin = 0x6080C0, kEye = 0x201008, kLids = 0x4060A0,
                                   kMouthA = 0x1010A0, kMouthB = 0x3030F0;

    // size: the face image's side; textureSide: the texture's side (0: as loaded from the image).
    explicit FaceRig(int size, int textureSide = 0) : side(size) {
        render::InstallModelMaker();

        const int eye = std::max(2, size / 16), lidsW = size / 2, lidsH = size / 8;
        Image("hero_face", size, size, kSkin);
        Image("eye_l", eye, eye, kEye);
        Image("eye_r", eye, eye, kEye);
        Image("lids_shut", lidsW, lidsH, kLids);
        Image("lids_open", lidsW, lidsH, kSkin);
        Image("mouth_a", size / 4, size / 8, kMouthA);
        Image("mouth_b", size / 4, size / 8, kMouthB);

        if (textureSide > 0)
            render::CreateTexture(engine, "hero_face", textureSide, textureSide, 0);
        handle = Model("hero", "hero_face");

        auto* face = new FaceInfo;
        face->mFaceName = "hero_face";
        face->mEyes.mLeftEyeName = "eye_l";
        face->mEyes.mRightEyeName = "eye_r";
        // The eyes sit below the lids' band, so open lids of skin leave them be.
        face->mEyes.mLeftEyeOffset = GPoint(size / 4, size / 3 + lidsH);
        face->mEyes.mRightEyeOffset = GPoint(size * 5 / 8, size / 3 + lidsH);
        face->mEyes.mFieldOfView = GFloatPoint(2.0943951f, 1.5707964f);
        face->mEyes.mShortFieldOfView = GFloatPoint(1.5707964f, 1.1780972f);
        face->mEyelids.mName = "lids_open";
        face->mEyelids.mOffset = GPoint(size / 4, size / 3 - lidsH / 4);
        face->mMouth.mRect =
            GRect(size * 3 / 8, size * 2 / 3, size * 5 / 8, size * 2 / 3 + size / 8);
        info = RefHolder<FaceInfo>(face);
        actor.mHandle = handle;
        attached = faceObject.AttachTo(&actor, handle, "hero", info, nullptr);
        faceObject.GetEyes().SetJitterDisabled(true);
    }
    ~FaceRig() { faceObject.Detach(); }
    FaceRig(const FaceRig&) = delete;
    FaceRig& operator=(const FaceRig&) = delete;

    void Image(const std::string& name, int w, int h, std::uint32_t color) {
        tools::MulPicture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 3))};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.Set(x, y, color);
        dir.Write(name + ".bmp", tools::EncodeMulImage(p, tools::kMulBmp24));
    }

    // A model of one triangle whose group wears the texture.
    std::uint32_t Model(const std::string& name, const std::string& texture) {
        tools::ModelDesc model;
        tools::MeshDesc mesh;
        tools::GroupDesc group;
        group.texture = texture;
        group.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        group.uvs = {{0, 0}, {1, 0}, {0, 1}};
        group.triangles.push_back({0, 1, 2, 0});
        mesh.groups.push_back(group);
        model.meshes.push_back(mesh);
        dir.Write(name + ".mod", tools::WriteModFile(model));
        files.RebuildSearchPaths();
        return render::LoadModel(engine, name.c_str(), -1, true);
    }

    // The model's face texture's level 0.
    GSurface* Texture() {
        render::GTexture* t = render::GetTexture(engine, faceObject.GetFaceTexture());
        return t != nullptr ? t->GetSurface(0) : nullptr;
    }

    int side;
    std::uint32_t handle = 0;
    RefHolder<FaceInfo> info;
    GRandom random{11};
    Actor actor{"hero", 0, 1, 0};
    ActorFace faceObject{&random};
    bool attached = false;
};
