#include "app/actors/model_walk_figure.h"

#include "app/actors/character_info.h"
#include "app/actors/path_walker.h"
#include "engine/core/angles.h"
#include "engine/core/matrix.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

} // namespace

ModelWalkFigure::ModelWalkFigure(Ventrix& engine, std::uint32_t model, const CharacterInfo& info,
                                 std::uint32_t scene, const std::string& floorModel)
    : mEngine(engine), mModel(model), mScene(scene), mFloorModel(floorModel) {
    std::copy(std::begin(info.mHipAxes), std::end(info.mHipAxes), mHip);
    std::copy(std::begin(info.mLShoeAxes), std::end(info.mLShoeAxes), mLeftShoe);
    std::copy(std::begin(info.mRShoeAxes), std::end(info.mRShoeAxes), mRightShoe);
    mShoeThickness = info.mShoeThickness;
    mWalkerHeight = info.mWalkerHeight;
    mModelName = info.mModelName;
    SetupReference();
    SetWalkAnims(info.mStartAnim, info.mContAnim, info.mStartTurnLeftAnim,
                 info.mStartTurnRightAnim);
}

ModelWalkFigure::~ModelWalkFigure() {
    StopWalkAnim();
    for (std::uint32_t& h : mAnims) {
        if (h != 0) {
            render::UnlockAnimation(mEngine, h);
        }
        h = 0;
    }
}

render::GModel* ModelWalkFigure::Model() const {
    return mModel != 0 ? render::GetModel(mEngine, mModel) : nullptr;
}

render::GAnimation* ModelWalkFigure::Anim(int slot) const {
    if (slot <= kNoAnim || slot > kContWalk || mAnims[static_cast<std::size_t>(slot)] == 0) {
        return nullptr;
    }
    return render::GetAnimation(mEngine, mAnims[static_cast<std::size_t>(slot)]);
}

bool ModelWalkFigure::SetWalkAnims(const std::string& start, const std::string& cont,
                                   const std::string& left, const std::string& right) {
    render::GModel* model = Model();
    const std::pair<int, const std::string*> order[] = {{kStartWalk, &start},
                                                        {kContWalk, &cont},
                                                        {kStartTurnLeft, &left},
                                                        {kStartTurnRight, &right}};
    bool ok = true;
    for (const auto& [slot, name] : order) {
        if (name->empty()) {
            continue;
        }
        const std::uint32_t h = render::LoadAnimation(mEngine, name->c_str(), -1, true);
        render::GAnimation* a = h != 0 ? render::GetAnimation(mEngine, h) : nullptr;
        if (a == nullptr) {
            ok = false;
            break;
        }
        // An animation that does not move the actor's model leaves the slot as it was.
        if (model == nullptr || a->FindModelAction(model) == nullptr) {
            continue;
        }
        std::uint32_t& held = mAnims[static_cast<std::size_t>(slot)];
        if (held != 0) {
            render::UnlockAnimation(mEngine, held);
        }
        render::LockAnimation(mEngine, h);
        held = h;
    }
    if (mAnims[kContWalk] == 0) {
        mEngine.LogError("Actor '%s' could not load ContWalk animation '%s'", mModelName.c_str(),
                         cont.c_str());
        if (mAnims[kStartWalk] == 0) {
            mEngine.LogError("Actor '%s' could not load StartWalk animation '%s'",
                             mModelName.c_str(), start.c_str());
        }
    }
    return ok;
}

bool ModelWalkFigure::Vertex(const int (&axes)[3], GVector3& out) const {
    render::GModel* model = Model();
    return model != nullptr && model->GetMeshVertices(axes[0], axes[1], &out, axes[2], 1, true);
}

void ModelWalkFigure::SetupReference() {
    render::GModel* model = Model();
    if (model == nullptr) {
        return;
    }
    // The forward vertex is chosen with the model at rest; the rest pose faces pi.
    GMatrix placed;
    model->GetMeshTransform(placed, -1);
    model->SetMeshTransform(GMatrix::kIdentity, -1);
    mHasReference = model->FindSpecialVertex(mHip[0], &mReferenceGroup, &mReferenceVertex);
    GVector3 hip;
    GVector3 ahead;
    mHeadingAdjust = 0.0f;
    if (Vertex(mHip, hip) &&
        model->GetMeshVertices(mHip[0], mReferenceGroup, &ahead, mReferenceVertex, 1, true)) {
        mHeadingAdjust = AngleDifference(kPi, HeadingBetween({hip.x, hip.z}, {ahead.x, ahead.z}));
    }
    model->SetMeshTransform(placed, -1);
}

bool ModelWalkFigure::HasAnim(int slot) const {
    return Anim(slot) != nullptr;
}

void ModelWalkFigure::PlayWalkAnim(int slot, int startFrame, bool blend) {
    (void)blend; // the blend into the first frame plays the animation itself
    GVector3 before;
    float beforeHeading = 0.0f;
    GetPose(before, beforeHeading);
    StopWalkAnim();
    render::GAnimation* a = Anim(slot);
    render::GModel* model = Model();
    if (a == nullptr || model == nullptr) {
        return;
    }
    a->Play(false, nullptr);
    // The walker advances it, never the engine's frame.
    a->m_Flags |= render::kAnimOwnerDriven;
    a->Update(0, 0);
    a->Update(0, 0);
    if (startFrame > 0) {
        a->SkipTo(startFrame, 0);
    }
    mPlaying = slot;
    // Starting never moves the actor: the models go back under the pose they had.
    model->SetMeshTransform(GMatrix::kIdentity, -1);
    GVector3 after;
    float afterHeading = 0.0f;
    GetPose(after, afterHeading);
    MoveModels(GVector3(before.x - after.x, 0.0f, before.z - after.z),
               AngleDifference(beforeHeading, afterHeading), after);
}

void ModelWalkFigure::StopWalkAnim() {
    if (render::GAnimation* a = Anim(mPlaying)) {
        a->Stop(0, 0);
        a->m_Flags &= ~render::kAnimOwnerDriven;
    }
    mPlaying = kNoAnim;
}

void ModelWalkFigure::ShowStandPose() {
    PlayWalkAnim(kStartWalk, kNoFrame, false);
    StopWalkAnim();
}

bool ModelWalkFigure::IsPlaying() const {
    const render::GAnimation* a = Anim(mPlaying);
    return a != nullptr && a->IsPlaying() && !a->IsPaused();
}

int ModelWalkFigure::GetFrameTime() const {
    const render::GAnimation* a = Anim(mPlaying);
    return a != nullptr ? a->GetFrameTime() : 0;
}

void ModelWalkFigure::Advance(int ms) {
    if (render::GAnimation* a = Anim(mPlaying)) {
        a->Update(ms, 0);
    }
}

void ModelWalkFigure::GetPose(GVector3& position, float& heading) {
    GVector3 hip;
    GVector3 ahead;
    render::GModel* model = Model();
    if (model == nullptr || !Vertex(mHip, hip)) {
        GMatrix placed;
        if (model != nullptr) {
            model->GetMeshTransform(placed, -1);
        }
        position = placed.GetRow(3);
        heading = 0.0f;
        return;
    }
    position = hip;
    if (mHasReference &&
        model->GetMeshVertices(mHip[0], mReferenceGroup, &ahead, mReferenceVertex, 1, true)) {
        heading = WrapHeading(HeadingBetween({hip.x, hip.z}, {ahead.x, ahead.z}) + mHeadingAdjust);
    } else {
        // A hip mesh without reference points: the model's own axes give the heading, its
        // rest pose facing -z.
        GMatrix placed;
        model->GetMeshTransform(placed, -1);
        const GVector3 forward = placed.TransformDirection(GVector3(0.0f, 0.0f, -1.0f));
        heading = HeadingBetween({0.0f, 0.0f}, {forward.x, forward.z});
    }
    GVector3 left;
    GVector3 right;
    if (Vertex(mLeftShoe, left) && Vertex(mRightShoe, right)) {
        position.y = std::min(left.y, right.y) - mShoeThickness;
    }
}

void ModelWalkFigure::MoveModels(const GVector3& offset, float turn, const GVector3& pivot) {
    render::GModel* model = Model();
    if (model == nullptr) {
        return;
    }
    GMatrix m;
    model->GetMeshTransform(m, -1);
    // Rows are the axes and the translation; a turn keeps headings measured from +z toward +x.
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const auto rotate = [&](const GVector3& v) {
        return GVector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
    };
    for (int r = 0; r < 3; ++r) {
        m.SetRow(r, rotate(m.GetRow(r)));
    }
    const GVector3 t = m.GetRow(3) - pivot;
    m.SetRow(3, rotate(t) + pivot + offset);
    model->SetMeshTransform(m, -1);
}

float ModelWalkFigure::FindFloorHeight(const GVector3& position, std::string& floorName) {
    floorName.clear();
    if (mScene == 0) {
        return 0.0f;
    }
    GVector3 feet[2];
    if (!Vertex(mRightShoe, feet[0]) || !Vertex(mLeftShoe, feet[1])) {
        feet[0] = feet[1] = position;
    }
    // The scene's floor first, then anything below.
    for (const char* filter :
         {mFloorModel.empty() ? nullptr : mFloorModel.c_str(), static_cast<const char*>(nullptr)}) {
        bool found = false;
        float best = 0.0f;
        for (const GVector3& f : feet) {
            char name[64] = {};
            GVector3 hit;
            const GVector3 from(f.x, f.y + mWalkerHeight, f.z);
            const GVector3 to(f.x, f.y - 2147483648.0f, f.z);
            if (render::RayTestScene(mEngine, mScene, from, to, name, sizeof name, &hit, filter,
                                     nullptr, nullptr, nullptr)) {
                const float y = hit.y + mShoeThickness;
                if (!found || y > best) {
                    best = y;
                    floorName = name;
                }
                found = true;
            }
        }
        if (found) {
            return best;
        }
        if (filter == nullptr) {
            break;
        }
    }
    return 0.0f;
}

void ModelWalkFigure::ShiftModelsY(float dy) {
    if (render::GModel* model = Model()) {
        GMatrix m;
        model->GetMeshTransform(m, -1);
        m.Translate(GVector3(0.0f, dy, 0.0f));
        model->SetMeshTransform(m, -1);
    }
}

float ModelWalkFigure::WalkCycleSpeed() {
    const std::uint32_t h = mAnims[kContWalk];
    render::GAnimation* a = Anim(kContWalk);
    if (h == 0 || a == nullptr) {
        return 0.0f;
    }
    int frames = 0;
    render::GetAnimationFrame(mEngine, h, &frames);
    const int frameTime = a->GetFrameTime();
    if (frames <= 0 || frameTime <= 0) {
        return 0.0f;
    }
    const GMatrix first = render::GetAnimationModelTransform(mEngine, h, mModel, 0, mHip[0]);
    const GMatrix last =
        render::GetAnimationModelTransform(mEngine, h, mModel, frames - 1, mHip[0]);
    const float dz = std::fabs(last.GetRow(3).z - first.GetRow(3).z);
    return dz / static_cast<float>(frames * frameTime) * 1000.0f;
}

float ModelWalkFigure::FootprintRadius() {
    render::GModel* model = Model();
    if (model == nullptr) {
        return 18.0f;
    }
    const GBox& box = model->GetBounds();
    return std::hypot((box.pmax.x - box.pmin.x) / 2.0f, (box.pmax.z - box.pmin.z) / 2.0f);
}

void ModelWalkFigure::SetClownShoes(bool on) {
    render::GModel* model = Model();
    if (on == mClownShoes || model == nullptr) {
        return;
    }
    const int meshes[2] = {mRightShoe[0], mLeftShoe[0]};
    for (int i = 0; i < 2; ++i) {
        render::GMesh* mesh = model->GetMesh(meshes[i]);
        if (mesh == nullptr) {
            continue;
        }
        SavedShoe& saved = mSavedShoes[i];
        if (on) {
            model->GetMeshTransform(saved.transform, meshes[i]);
            saved.groups.clear();
            for (render::GMeshGroup& g : mesh->m_Groups) {
                saved.groups.push_back({g.m_Texture, g.m_TextureName, g.m_Color});
                g.m_Texture = 0;
                g.m_TextureName.clear();
                g.m_Color = 0x001F1FE2u;
            }
        } else {
            model->SetMeshTransform(saved.transform, meshes[i]);
            for (std::size_t g = 0; g < mesh->m_Groups.size() && g < saved.groups.size(); ++g) {
                mesh->m_Groups[g].m_Texture = saved.groups[g].texture;
                mesh->m_Groups[g].m_TextureName = saved.groups[g].textureName;
                mesh->m_Groups[g].m_Color = saved.groups[g].color;
            }
        }
    }
    model->m_ChangeFlags = 0xFFFFFFFFu;
    mClownShoes = on;
}

void ModelWalkFigure::UpdateClownShoes() {
    render::GModel* model = Model();
    if (!mClownShoes || model == nullptr) {
        return;
    }
    static constexpr float kClownScale[3] = {1.5f, 2.2f, 1.5f};
    for (const int mesh : {mRightShoe[0], mLeftShoe[0]}) {
        GMatrix m;
        if (!model->GetMeshTransform(m, mesh)) {
            continue;
        }
        bool off = false;
        for (int r = 0; r < 3; ++r) {
            off = off || std::fabs(m.GetRow(r).Length() - kClownScale[r]) >= 0.1f;
        }
        if (!off) {
            continue;
        }
        for (int r = 0; r < 3; ++r) {
            GVector3 axis = m.GetRow(r);
            axis.Normalize();
            m.SetRow(r, axis * kClownScale[r]);
        }
        GVector3 t = m.GetRow(3);
        t.y += 1.5f * mShoeThickness;
        m.SetRow(3, t);
        model->SetMeshTransform(m, mesh);
    }
}

bool ModelWalkFigure::MeasureAnimStart(const std::string& name, GVector3& position,
                                       float& heading) {
    render::GModel* model = Model();
    const std::uint32_t h = model != nullptr && !name.empty()
                                ? render::LoadAnimation(mEngine, name.c_str(), -1, true)
                                : 0;
    render::GAnimation* a = h != 0 ? render::GetAnimation(mEngine, h) : nullptr;
    if (a == nullptr || a->FindModelAction(model) == nullptr) {
        return false;
    }
    // The first frame's mesh placements applied to the meshes' own points.
    const auto point = [&](const int(&axes)[3], int group, int vertex, GVector3& out) {
        GVector3 local;
        if (!model->GetMeshVertices(axes[0], group, &local, vertex, 1, false)) {
            return false;
        }
        out = a->GetModelTransform(model, 0, axes[0]).TransformPoint(local);
        return true;
    };
    GVector3 hip;
    if (!point(mHip, mHip[1], mHip[2], hip)) {
        return false;
    }
    position = hip;
    GVector3 ahead;
    if (mHasReference && point(mHip, mReferenceGroup, mReferenceVertex, ahead)) {
        heading = WrapHeading(HeadingBetween({hip.x, hip.z}, {ahead.x, ahead.z}) + mHeadingAdjust);
    } else {
        const GVector3 forward =
            a->GetModelTransform(model, 0, mHip[0]).TransformDirection(GVector3(0.0f, 0.0f, -1.0f));
        heading = HeadingBetween({0.0f, 0.0f}, {forward.x, forward.z});
    }
    GVector3 left;
    GVector3 right;
    if (point(mLeftShoe, mLeftShoe[1], mLeftShoe[2], left) &&
        point(mRightShoe, mRightShoe[1], mRightShoe[2], right)) {
        position.y = std::min(left.y, right.y) - mShoeThickness;
    }
    return true;
}
