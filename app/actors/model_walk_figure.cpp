/*
 * Drives a character's model through its walk animations and measures where it stands and which
 * way it faces. The hip vertex gives the place, a second hip vertex or a separate heading model
 * gives the direction, and the lower shoe gives the height. PlayWalkAnim and ResumeWalkAnim choose
 * a slot and shift the models until the measured pose matches the wanted one; after that Advance
 * steps either the blend or the animation. mPlaying, mBlend and mHeadingModelUsed say what is
 * shown, and StopWalkAnim resets them together before another slot is played.
 */
#include "app/actors/model_walk_figure.h"

#include "app/actors/character_info.h"
#include "app/actors/path_walker.h"
#include "engine/core/angles.h"
#include "engine/core/math_constants.h"
#include "engine/core/matrix.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/morph.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames of the blend from the present pose into a walk animation.
constexpr int kBlendFrames = 4;

// Turns a transform about the vertical axis through pivot and moves it by offset; headings
// are measured from +z toward +x.
GMatrix TurnedAndMoved(GMatrix m, const GVector3& offset, float turn, const GVector3& pivot) {
    // Only x and z change: a turn of pi/2 takes +z (0, 0, 1) to +x (1, 0, 0).
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const auto rotate = [&](const GVector3& v) {
        return GVector3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
    };
    for (int r = 0; r < 3; ++r) {
        m.SetRow(r, rotate(m.GetRow(r)));
    }
    // The position is turned relative to pivot and put back before the offset is added, so a point
    // at pivot ends at pivot plus offset whatever the turn.
    const GVector3 t = m.GetRow(3) - pivot;
    m.SetRow(3, rotate(t) + pivot + offset);
    return m;
}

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
    // Needs the hip axes copied above; the heading adjustment it finds is used by every later
    // measure through the reference vertex.
    SetupReference();
    LoadHeadingModel();
    SetWalkAnims(info.mStartAnim, info.mContAnim, info.mStartTurnLeftAnim,
                 info.mStartTurnRightAnim);
}

ModelWalkFigure::~ModelWalkFigure() {
    // Has to come before the handles are released and zeroed, as it finds the playing animation
    // through its slot.
    StopWalkAnim();
    for (std::uint32_t& h : mAnims) {
        if (h != 0) {
            render::UnlockAnimation(mEngine, h);
        }
        h = 0;
    }
    if (mHeadingModel != 0) {
        render::UnlockModel(mEngine, mHeadingModel);
    }
}

render::GModel* ModelWalkFigure::Model() const {
    return mModel != 0 ? render::GetModel(mEngine, mModel) : nullptr;
}

render::GModel* ModelWalkFigure::HeadingModel() const {
    return mHeadingModel != 0 ? render::GetModel(mEngine, mHeadingModel) : nullptr;
}

void ModelWalkFigure::LoadHeadingModel() {
    const std::string name = "dor_" + mModelName;
    // Most characters have none; only a file that is there is loaded.
    if (mModelName.empty() || gFileMgr == nullptr || !gFileMgr->Exists((name + ".mod").c_str())) {
        return;
    }
    const std::uint32_t h = render::LoadModel(mEngine, name.c_str(), -1, true);
    render::GModel* model = h != 0 ? render::GetModel(mEngine, h) : nullptr;
    GVector3 triangle[3];
    // A heading model needs its triangle.
    if (model == nullptr || !model->GetMeshVertices(0, 0, triangle, 0, 3, false)) {
        mEngine.LogError("Heading model %s has no triangle to measure", name.c_str());
        return;
    }
    // Locked and kept only once the triangle has been read, so that the destructor unlocks just
    // what was locked here.
    render::LockModel(mEngine, h);
    mHeadingModel = h;
}

bool ModelWalkFigure::IsBlending() const {
    return mBlend != nullptr && mBlend->IsPlaying();
}

void ModelWalkFigure::GetModels(Models& out) const {
    out.model = mModelName;
    out.referenceGroup = mReferenceGroup;
    out.referenceVertex = mReferenceVertex;
    out.headingAdjust = mHeadingAdjust;
    out.headingModelUsed = mHeadingModelUsed;
    render::GModel* heading = HeadingModel();
    out.headingModel = heading != nullptr ? heading->GetName() : "";
    out.headingReference = mHeadingModelReferencePoint;
    out.headingReference2 = mHeadingModelReferencePoint2;
    out.headingModelAdjust = mHeadingModelAdjust;
    out.driven.clear();
    for (const render::GModel* m : DrivenModels()) {
        out.driven.emplace_back(m->GetName());
    }
    out.startFrame0Pos = kWalkUnsetVector;
    // MeasureStart writes nothing when it fails, so these two values then stand for "not
    // measured".
    out.startFrame0Dir = 0.0f;
    MeasureStart(Anim(kStartWalk), out.startFrame0Pos, out.startFrame0Dir);
}

std::string ModelWalkFigure::GetAnimName(int slot) const {
    const render::GAnimation* a = Anim(slot);
    return a != nullptr ? a->GetName() : "";
}

// The heading model counts only while the playing animation moves it. Whatever places, shifts or
// records the figure goes through this list, which keeps the two models together.
std::vector<render::GModel*> ModelWalkFigure::DrivenModels() const {
    std::vector<render::GModel*> models;
    if (render::GModel* model = Model()) {
        models.push_back(model);
    }
    if (mHeadingModelUsed) {
        if (render::GModel* heading = HeadingModel()) {
            models.push_back(heading);
        }
    }
    return models;
}

void ModelWalkFigure::SetupHeadingReference(float posedHeading) {
    render::GModel* model = HeadingModel();
    GVector3 p[3];
    if (model == nullptr || !model->GetMeshVertices(0, 0, p, 0, 3, true)) {
        return;
    }
    // With sides 0-1 = 2, 0-2 = 5 and 1-2 = 5 the back is 0-1, and the heading runs from corner 1
    // to point 2.
    const auto side = [&](int a, int b) { return (p[a] - p[b]).Length(); };
    const float s01 = side(0, 1);
    const float s02 = side(0, 2);
    const float s12 = side(1, 2);
    // The shortest side is the triangle's back; the heading runs from one of its corners to
    // the point opposite (ties go to the later side, the first side only when strictly none
    // is shorter).
    if (s01 <= s02 && s01 <= s12) {
        mHeadingModelReferencePoint = 2;
        mHeadingModelReferencePoint2 = 1;
    } else if (s02 <= s12) {
        mHeadingModelReferencePoint = 1;
        mHeadingModelReferencePoint2 = 0;
    } else {
        mHeadingModelReferencePoint = 0;
        mHeadingModelReferencePoint2 = 1;
    }
    // HeadingModelHeading adds this adjustment, so it must be zero while the raw heading is
    // measured. A triangle that reads pi/2 where the pose faces pi then gets an adjustment of
    // pi/2.
    mHeadingModelAdjust = 0.0f;
    float measured = 0.0f;
    if (HeadingModelHeading(measured)) {
        mHeadingModelAdjust = AngleDifference(posedHeading, measured);
    }
}

bool ModelWalkFigure::HeadingModelHeading(float& heading) const {
    render::GModel* model = HeadingModel();
    GVector3 p[3];
    if (model == nullptr || !model->GetMeshVertices(0, 0, p, 0, 3, true)) {
        return false;
    }
    const GVector3& from = p[mHeadingModelReferencePoint2];
    const GVector3& to = p[mHeadingModelReferencePoint];
    heading = WrapHeading(HeadingBetween({from.x, from.z}, {to.x, to.z}) + mHeadingModelAdjust);
    return true;
}

render::GAnimation* ModelWalkFigure::Anim(int slot) const {
    // kNoAnim gives null, so the callers that pass mPlaying need no test of their own for nothing
    // being played.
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
            // Only a failed load makes the result false. It also ends the loop, so the slots after
            // it in the order keep the animations they had.
            ok = false;
            break;
        }
        // An animation that does not move the actor's model leaves the slot as it was.
        if (model == nullptr || a->FindModelAction(model) == nullptr) {
            continue;
        }
        std::uint32_t& held = mAnims[static_cast<std::size_t>(slot)];
        // Each filled slot holds one lock, which is given up here on replacement or in the
        // destructor.
        if (held != 0) {
            render::UnlockAnimation(mEngine, held);
        }
        render::LockAnimation(mEngine, h);
        held = h;
    }
    // A missing start animation is reported only together with a missing ContWalk; alone it passes
    // without a message.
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

// The axes are mesh, group and vertex. The final true asks for the point as placed, where
// MeasureStart passes false to get it in the mesh's own space.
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
    // The placement is taken away for the measurement only and put back at the end, so the model
    // does not move.
    model->SetMeshTransform(GMatrix::kIdentity, -1);
    mHasReference = model->FindSpecialVertex(mHip[0], &mReferenceGroup, &mReferenceVertex);
    GVector3 hip;
    GVector3 ahead;
    mHeadingAdjust = 0.0f;
    if (Vertex(mHip, hip) &&
        model->GetMeshVertices(mHip[0], mReferenceGroup, &ahead, mReferenceVertex, 1, true)) {
        // If the line from hip to reference vertex reads 3.0 at rest, the adjustment is about
        // 0.14, and adding it later makes the rest pose read pi.
        mHeadingAdjust = AngleDifference(kPi, HeadingBetween({hip.x, hip.z}, {ahead.x, ahead.z}));
    }
    model->SetMeshTransform(placed, -1);
}

bool ModelWalkFigure::HasAnim(int slot) const {
    return Anim(slot) != nullptr;
}

void ModelWalkFigure::PlayWalkAnim(int slot, int startFrame, bool blend) {
    GVector3 before;
    float beforeHeading = 0.0f;
    // Read before StopWalkAnim, which moves the meshes and clears mHeadingModelUsed, on which the
    // measured heading depends.
    GetPose(before, beforeHeading);
    // A stopped animation leaves its meshes at its last frame; a blend starts from what is
    // shown now.
    const ShownMeshes shown = blend ? GetShownMeshes() : ShownMeshes();
    StopWalkAnim();
    SetShownMeshes(shown);
    render::GAnimation* a = Anim(slot);
    render::GModel* model = Model();
    if (a == nullptr || model == nullptr) {
        return;
    }
    render::GModel* heading = HeadingModel();
    if (heading != nullptr) {
        GMatrix placed;
        model->GetMeshTransform(placed, -1);
        heading->SetMeshTransform(placed, -1);
    }
    mPlaying = slot;
    // Must be set before DrivenModels and PlaceAt are used below, as both go by it.
    mHeadingModelUsed = heading != nullptr && a->FindModelAction(heading) != nullptr;
    // A blend leaves the animation itself unplayed: the morph shows the way to its frame, and a
    // later call without blend starts it. A negative start frame is taken as 0 for the morph.
    if (blend) {
        StartBlend(a, std::max(startFrame, 0), before, beforeHeading);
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
    // Starting never moves the actor: the models go back under the pose they had.
    for (render::GModel* m : DrivenModels()) {
        m->SetMeshTransform(GMatrix::kIdentity, -1);
    }
    // With the models back at identity the triangle is taken to face pi, the same rest heading
    // that SetupReference works from.
    PlaceAt(before, beforeHeading, kPi);
}

void ModelWalkFigure::PlaceAt(const GVector3& position, float heading, float posedHeading) {
    // The triangle's reference comes first, because GetPose reads the heading through it.
    if (mHeadingModelUsed) {
        SetupHeadingReference(posedHeading);
    }
    GVector3 now;
    float nowHeading = 0.0f;
    GetPose(now, nowHeading);
    // Turning about the measured hip and then shifting by the difference puts the hip on the
    // wanted spot: from x = 2 to x = 10 the offset is 8. The height is left alone; ShiftModelsY
    // changes it.
    MoveModels(GVector3(position.x - now.x, 0.0f, position.z - now.z),
               AngleDifference(heading, nowHeading), now);
}

// Takes over an animation that is already playing without calling Play or SkipTo, which would lose
// its frame. When the result is false nothing has been changed.
bool ModelWalkFigure::ResumeWalkAnim(int slot, const GVector3& position, float heading) {
    render::GAnimation* a = Anim(slot);
    render::GModel* model = Model();
    // Only an animation the loaded game left playing has a frame to go on from; a blend is
    // never saved.
    if (a == nullptr || model == nullptr || !a->IsPlaying() || mBlend != nullptr) {
        return false;
    }
    mPlaying = slot;
    a->m_Flags |= render::kAnimOwnerDriven;
    render::GModel* headingModel = HeadingModel();
    mHeadingModelUsed = headingModel != nullptr && a->FindModelAction(headingModel) != nullptr;
    if (headingModel != nullptr) {
        GMatrix placed;
        model->GetMeshTransform(placed, -1);
        headingModel->SetMeshTransform(placed, -1);
    }
    // The turn measured when the stride began is not kept: it is the one that reads the
    // triangle, posed at the saved frame, as the heading the walker saved.
    PlaceAt(position, heading, heading);
    return true;
}

void ModelWalkFigure::StartBlend(render::GAnimation* a, int frame, const GVector3& position,
                                 float heading) {
    // The animation's frame is placed where the actor stands, facing its way: its own pose
    // at rest is moved to the origin, turned to the actor's heading and moved to the actor.
    GVector3 rest;
    float restHeading = kPi;
    // An animation that cannot be measured is taken to start at the origin facing pi.
    if (!MeasureStart(a, rest, restHeading)) {
        rest = GVector3();
    }
    // With the rest hip at z = -20 and the actor at (100, 50) in x and z, the inner step moves the
    // hip by +20 to the origin, where the turn leaves it, and the outer offset carries it to (100,
    // 50).
    const GMatrix place = TurnedAndMoved(
        TurnedAndMoved(GMatrix::kIdentity, GVector3(-rest.x, 0.0f, -rest.z), 0.0f, GVector3()),
        position, AngleDifference(heading, restHeading), GVector3());
    // The heading stays the main model's for the few frames of the blend: the heading
    // model's own reference is measured when the animation itself plays.
    mHeadingModelUsed = false;
    mBlend = render::CreateMorph(a, frame, kBlendFrames, nullptr, &place);
    if (render::GModel* heading = HeadingModel(); heading != nullptr && mBlend != nullptr) {
        heading->SetMeshTransform(place, -1);
    }
    // The morph took the present pose; the models are placed where its end pose stands.
    if (render::GModel* model = Model(); model != nullptr && mBlend != nullptr) {
        model->SetMeshTransform(place, -1);
    }
}

void ModelWalkFigure::StopWalkAnim() {
    if (mBlend != nullptr) {
        // Straight to its end pose: a morph deleted half-way would leave the vertices blended.
        mBlend->Stop(false);
        mBlend.reset();
    }
    // Uses mPlaying before it is reset below. With nothing playing Anim gives null, so a second
    // call does nothing.
    if (render::GAnimation* a = Anim(mPlaying)) {
        a->Stop(0, 0);
        a->m_Flags &= ~render::kAnimOwnerDriven;
    }
    mPlaying = kNoAnim;
    mHeadingModelUsed = false;
}

// Plays the start animation just long enough to copy its pose. The copy is made while the heading
// model still counts as driven, since StopWalkAnim drops it from that list.
void ModelWalkFigure::ShowStandPose() {
    PlayWalkAnim(kStartWalk, kNoFrame, false);
    // The first frame stays shown: stopping would put the meshes at the last.
    const ShownMeshes shown = GetShownMeshes();
    StopWalkAnim();
    SetShownMeshes(shown);
}

// The result holds bare model pointers, so it is meant for use at once, around a stop, and not for
// keeping.
ModelWalkFigure::ShownMeshes ModelWalkFigure::GetShownMeshes() const {
    ShownMeshes shown;
    for (render::GModel* m : DrivenModels()) {
        std::vector<GMatrix> meshes(static_cast<std::size_t>(m->GetMeshCount()));
        for (int i = 0; i < m->GetMeshCount(); ++i) {
            m->GetMeshTransform(meshes[static_cast<std::size_t>(i)], i);
        }
        shown.emplace_back(m, std::move(meshes));
    }
    return shown;
}

void ModelWalkFigure::SetShownMeshes(const ShownMeshes& shown) {
    for (const auto& [m, meshes] : shown) {
        for (int i = 0; i < m->GetMeshCount() && i < static_cast<int>(meshes.size()); ++i) {
            m->SetMeshTransform(meshes[static_cast<std::size_t>(i)], i);
        }
    }
}

bool ModelWalkFigure::IsPlaying() const {
    // While a blend exists it alone decides. One that has run out gives false until PlayWalkAnim
    // or StopWalkAnim removes it, even though mPlaying still names a slot.
    if (mBlend != nullptr) {
        return mBlend->IsPlaying();
    }
    const render::GAnimation* a = Anim(mPlaying);
    return a != nullptr && a->IsPlaying() && !a->IsPaused();
}

int ModelWalkFigure::GetFrameTime() const {
    const render::GAnimation* a = Anim(mPlaying);
    return a != nullptr ? a->GetFrameTime() : 0;
}

// Time goes to the blend or to the animation, never to both; a finished blend still takes it until
// it is removed.
void ModelWalkFigure::Advance(int ms) {
    if (mBlend != nullptr) {
        mBlend->Update(ms);
    } else if (render::GAnimation* a = Anim(mPlaying)) {
        a->Update(ms, 0);
    }
}

void ModelWalkFigure::GetPose(GVector3& position, float& heading) {
    GVector3 hip;
    GVector3 ahead;
    render::GModel* model = Model();
    // Without a hip vertex the model's own placement is the position and the heading is 0; without
    // a model that is a default matrix's position.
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
    // The heading model is asked first, then the reference vertex, then the model's axes. The
    // first two add their adjustments so that changing the source does not make the heading jump.
    if (mHeadingModelUsed && HeadingModelHeading(heading)) {
        // The animation turns the heading model with the body.
    } else if (mHasReference && model->GetMeshVertices(mHip[0], mReferenceGroup, &ahead,
                                                       mReferenceVertex, 1, true)) {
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
    // The hip's height is replaced by the sole's: shoes at 3.0 and 5.5 with a thickness of 1 give
    // 2.0. If either shoe cannot be read, y stays at the hip.
    if (Vertex(mLeftShoe, left) && Vertex(mRightShoe, right)) {
        position.y = std::min(left.y, right.y) - mShoeThickness;
    }
}

// The pivot and turn are the same for each driven model, which keeps the heading model in its
// place relative to the body.
void ModelWalkFigure::MoveModels(const GVector3& offset, float turn, const GVector3& pivot) {
    for (render::GModel* model : DrivenModels()) {
        GMatrix m;
        model->GetMeshTransform(m, -1);
        model->SetMeshTransform(TurnedAndMoved(m, offset, turn, pivot), -1);
    }
}

bool ModelWalkFigure::RayDown(const GVector3& from, const GVector3& to, const char* model,
                              GVector3& hit, std::string& name) const {
    // A ray function that has been set replaces the scene test entirely and has to fill hit and
    // name itself.
    if (mFloorRay)
        return mFloorRay(from, to, model, hit, name);
    char found[64] = {};
    const bool any = render::RayTestScene(mEngine, mScene, from, to, found, sizeof found, &hit,
                                          model, nullptr, nullptr, nullptr);
    name = found;
    return any;
}

float ModelWalkFigure::FindFloorHeight(const GVector3& position, std::string& floorName) {
    floorName.clear();
    if (mScene == 0) {
        return 0.0f;
    }
    GVector3 feet[2];
    // Both shoes are needed; if one cannot be read, both rays go down from the given position.
    if (!Vertex(mRightShoe, feet[0]) || !Vertex(mLeftShoe, feet[1])) {
        feet[0] = feet[1] = position;
    }
    // The scene's floor first, then anything below.
    for (const char* filter :
         {mFloorModel.empty() ? nullptr : mFloorModel.c_str(), static_cast<const char*>(nullptr)}) {
        bool found = false;
        float best = 0.0f;
        for (const GVector3& f : feet) {
            std::string name;
            GVector3 hit;
            // Starting a walker's height above the foot lets the ray meet a floor that lies higher
            // than the foot, such as the next step.
            const GVector3 from(f.x, f.y + mWalkerHeight, f.z);
            const GVector3 to(f.x, f.y - 2147483648.0f, f.z);
            if (RayDown(from, to, filter, hit, name)) {
                const float y = hit.y + mShoeThickness;
                // The higher floor wins, so no foot sinks in: floors at 10 and 0 with a thickness
                // of 1 give 11 and the name of the higher one.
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
        // Without a floor model the first pass already accepted anything, so a second would only
        // repeat it.
        if (filter == nullptr) {
            break;
        }
    }
    return 0.0f;
}

// One unfiltered ray from the position itself, so the name may differ from the one FindFloorHeight
// gives, which goes by the feet and prefers the scene's floor.
std::string ModelWalkFigure::FindFloorName(const GVector3& position) {
    std::string name;
    GVector3 hit;
    if (mScene == 0 ||
        !RayDown(GVector3(position.x, position.y + mWalkerHeight, position.z),
                 GVector3(position.x, position.y - 2147483648.0f, position.z), nullptr, hit, name))
        return std::string();
    return name;
}

void ModelWalkFigure::ShiftModelsY(float dy) {
    for (render::GModel* model : DrivenModels()) {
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
    // Only travel along z counts. Moving 60 units in 20 frames of 50 ms gives 60 / 1000 * 1000 =
    // 60 units a second; a result of 0 means there was nothing to measure.
    const float dz = std::fabs(last.GetRow(3).z - first.GetRow(3).z);
    return dz / static_cast<float>(frames * frameTime) * 1000.0f;
}

float ModelWalkFigure::FootprintRadius() {
    render::GModel* model = Model();
    if (model == nullptr) {
        return 18.0f;
    }
    const GBox& box = model->GetBounds();
    // Half the diagonal of the box seen from above: 30 by 40 gives a radius of 25.
    return std::hypot((box.pmax.x - box.pmin.x) / 2.0f, (box.pmax.z - box.pmin.z) / 2.0f);
}

void ModelWalkFigure::SetClownShoes(bool on) {
    render::GModel* model = Model();
    // Switching on twice must do nothing, or the changed look would be saved over the real one and
    // could not be brought back.
    if (on == mClownShoes || model == nullptr) {
        return;
    }
    const int meshes[2] = {mRightShoe[0], mLeftShoe[0]};
    for (int i = 0; i < 2; ++i) {
        render::GMesh* mesh = model->GetMesh(meshes[i]);
        if (mesh == nullptr) {
            continue;
        }
        // The index pairs a shoe with its saved look, so the right and left order has to be the
        // same when switching on and off.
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
            // The length of each axis row is its scale. Shoes already within 0.1 of the wanted
            // scale are skipped; otherwise the lift below would be added again on each call and
            // the shoes would climb.
            off = off || std::fabs(m.GetRow(r).Length() - kClownScale[r]) >= 0.1f;
        }
        if (!off) {
            continue;
        }
        for (int r = 0; r < 3; ++r) {
            GVector3 axis = m.GetRow(r);
            // Normalizing first makes the scale absolute: a row of length 1 or 3 ends at the same
            // size with its direction kept.
            axis.Normalize();
            m.SetRow(r, axis * kClownScale[r]);
        }
        GVector3 t = m.GetRow(3);
        // The enlarged shoe is raised by one and a half soles: a thickness of 2 lifts it by 3.
        t.y += 1.5f * mShoeThickness;
        m.SetRow(3, t);
        model->SetMeshTransform(m, mesh);
    }
}

// Measures an animation by name without playing it or taking a lock. An empty name, a missing
// model or a failed load gives false.
bool ModelWalkFigure::MeasureAnimStart(const std::string& name, GVector3& position,
                                       float& heading) {
    render::GModel* model = Model();
    const std::uint32_t h = model != nullptr && !name.empty()
                                ? render::LoadAnimation(mEngine, name.c_str(), -1, true)
                                : 0;
    return MeasureStart(h != 0 ? render::GetAnimation(mEngine, h) : nullptr, position, heading);
}

// Works out from the animation's first frame what GetPose would read from the shown model, leaving
// the model untouched. On false neither output has been written, which GetModels and StartBlend
// rely on.
bool ModelWalkFigure::MeasureStart(render::GAnimation* a, GVector3& position,
                                   float& heading) const {
    render::GModel* model = Model();
    if (a == nullptr || model == nullptr || a->FindModelAction(model) == nullptr) {
        return false;
    }
    // The first frame's mesh placements applied to the meshes' own points.
    const auto point = [&](const int(&axes)[3], int group, int vertex, GVector3& out) {
        GVector3 local;
        if (!model->GetMeshVertices(axes[0], group, &local, vertex, 1, false)) {
            return false;
        }
        // The mesh's placement in frame 0 is applied by hand, since the model may be showing
        // another pose.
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
        // Adds the same adjustment as GetPose, so that StartBlend can set this heading against the
        // actor's.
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
