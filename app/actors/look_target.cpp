/*
 * Works out the world point an actor looks at. GetPosition calls Update when the target is dirty,
 * and the model and follow targets stay dirty, so each query measures anew. An Update that finds
 * nothing to measure leaves the last position standing.
 */
#include "app/actors/look_target.h"

#include "engine/core/matrix.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"

#include <utility>

GVector3 LookTarget::GetPosition() {
    if (mDirty) {
        Update();
        if (!mAlwaysRecompute)
            mDirty = false;
    }
    return mPosition;
}

// On unknown text anchor is left as it was, so a caller can set its default beforehand.
bool ParseLookAnchor(const char* text, int& anchor) {
    if (text == nullptr || *text == '\0' || StrEqualNoCase(text, "none") ||
        StrEqualNoCase(text, "center")) {
        anchor = kLookAnchorCenter;
        return true;
    }
    if (StrEqualNoCase(text, "top")) {
        anchor = kLookAnchorTop;
        return true;
    }
    if (StrEqualNoCase(text, "bottom")) {
        anchor = kLookAnchorBottom;
        return true;
    }
    return false;
}

ModelLookTarget::ModelLookTarget(std::uint32_t model, int mesh, int anchor, const GVector3& offset)
    : mModel(model), mMesh(mesh), mAnchor(anchor), mOffset(offset) {
    mDirty = true;
    mAlwaysRecompute = true;
}

namespace {

GVector3 AnchorPoint(const GBox& box, int anchor) {
    GVector3 p = box.GetCenter();
    if (anchor == kLookAnchorTop)
        p.y = box.pmax.y;
    else if (anchor == kLookAnchorBottom)
        p.y = box.pmin.y;
    return p;
}

} // namespace

void ModelLookTarget::Update() {
    Ventrix* engine = GetEngine();
    render::GModel* model =
        engine != nullptr && mModel != 0 ? render::GetModel(*engine, mModel) : nullptr;
    if (model == nullptr)
        return;
    const GBox& whole = model->GetBounds();
    const bool identity = model->m_Transform == GMatrix::kIdentity;
    const bool hasOffset = !(mOffset == GVector3());
    // A mesh index outside the model, such as -1, selects the whole model's box.
    render::GMesh* mesh =
        mMesh >= 0 && mMesh < model->GetMeshCount() ? model->GetMesh(mMesh) : nullptr;
    if (mesh == nullptr || render::IsEmptyBox(mesh->m_Bounds)) {
        if (render::IsEmptyBox(whole))
            return;
        GVector3 p = AnchorPoint(whole, mAnchor);
        // The box point is used as it stands, so only the offset is turned to the model's axes.
        if (hasOffset)
            p = p + (identity ? mOffset : model->m_Transform.TransformDirection(mOffset));
        SetPosition(p);
        return;
    }
    // Here the offset is added before the transforms: it lies in the mesh's own space and turns
    // and scales with the mesh, then with the model.
    GVector3 p = AnchorPoint(mesh->m_Bounds, mAnchor) + mOffset;
    p = mesh->m_Transform.TransformPoint(p);
    if (!identity)
        p = model->m_Transform.TransformPoint(p);
    SetPosition(p);
}

FollowLookTarget::FollowLookTarget(Source source) : mSource(std::move(source)) {
    mDirty = true;
    mAlwaysRecompute = true;
}

void FollowLookTarget::Update() {
    GVector3 p;
    if (mSource && mSource(p))
        SetPosition(p);
}
