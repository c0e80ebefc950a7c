// The camera's boundaries: the scene's camera-boundary models and the extra ones scripts add.
// A cut whose eye lies outside them is refused, a move stops where it would cross them.
#include "app/world/camera/camera.h"
#include "app/world/camera/model_visibility.h"

#include "engine/core/ventrix.h"
#include "engine/render/model_ops.h"

#include <algorithm>

namespace {

// Picks past a hit resume this far along the line; a line crossing more surfaces than the
// limit is counted no further (coplanar faces could otherwise be hit for ever).
constexpr float kPickStep = 0.01f;
constexpr int kMaxPicks = 64;
// How far beyond the models' common box the vertical rays start and end, so that they begin
// outside the models.
constexpr float kRayMargin = 50.0f;

// Makes every model visible for a test; the cookie gives each its visibility back when it
// goes, the last change first. Forced, so that every model is set and put back whatever it was.
void ShowForTest(ModelVisCookie& cookie, const std::vector<render::GModelHandle>& models) {
    for (render::GModelHandle h : models)
        cookie.SetVisible(h, true, true);
}

bool Pick(Ventrix& engine, const std::vector<render::GModelHandle>& models, const GVector3& start,
          const GVector3& end, GVector3& hit) {
    return render::PickModel(engine, nullptr, models.data(), static_cast<int>(models.size()), start,
                             end, &hit) != 0;
}

// The models must already be visible; the callers see to that with a cookie. If the ray from above
// first meets a ceiling at y 100 and the one from below a floor at y 0, a point at y 40 is inside
// and one at y 120 is not, as 100 lies below it. A point beside the models meets nothing and is
// outside.
bool PointInVisibleModels(Ventrix& engine, const GVector3& point,
                          const std::vector<render::GModelHandle>& models) {
    GBox box = render::kEmptyBox;
    for (render::GModelHandle h : models) {
        const GBox b = render::GetModelBounds(engine, h);
        if (render::IsEmptyBox(b))
            continue;
        for (int i = 0; i < 3; ++i) {
            box.pmin[i] = std::min(box.pmin[i], b.pmin[i]);
            box.pmax[i] = std::max(box.pmax[i], b.pmax[i]);
        }
    }
    // None of the models has any extent, so there is nothing to be inside of.
    if (render::IsEmptyBox(box))
        return false;
    const GVector3 top(point.x, box.pmax.y + kRayMargin, point.z);
    const GVector3 bottom(point.x, box.pmin.y - kRayMargin, point.z);
    GVector3 hit;
    if (!Pick(engine, models, top, bottom, hit) || hit.y < point.y)
        return false;
    return Pick(engine, models, bottom, top, hit) && hit.y <= point.y;
}

int CountCrossings(Ventrix& engine, const std::vector<render::GModelHandle>& models,
                   const GVector3& from, const GVector3& to) {
    const GVector3 line = to - from;
    const float length = line.Length();
    // Too short a line has no direction to divide out; written this way round, the test also turns
    // away a NaN length.
    if (!(length > kPickStep))
        return 0;
    const GVector3 dir = line * (1.0f / length);
    GVector3 start = from;
    int count = 0;
    GVector3 hit;
    while (count < kMaxPicks && Pick(engine, models, start, to, hit)) {
        ++count;
        // Steps past the surface just hit, or the next pick could find it again. Two surfaces
        // closer together than the step therefore count as one.
        start = hit + dir * kPickStep;
        // Stops once the rest is too short or the step went past the end, where a pick would run
        // backwards. From x 0 to x 10 with hits at 4 and 10, the picks start at 0 and 4.01, and
        // 10.01 ends the count at 2.
        if ((to - start).Length() <= kPickStep || DotProduct(to - start, dir) <= 0.0f)
            break;
    }
    return count;
}

} // namespace

bool IsPointInModels(Ventrix& engine, const GVector3& point,
                     const std::vector<render::GModelHandle>& models) {
    if (models.empty())
        return false;
    GameModelVisibility visibility;
    // Declared after the visibility it works through, so it is destroyed first and can still put
    // the models back.
    ModelVisCookie shown(visibility);
    ShowForTest(shown, models);
    return PointInVisibleModels(engine, point, models);
}

bool IsSameRegion(Ventrix& engine, const GVector3& eye, const GVector3& point,
                  const std::vector<render::GModelHandle>& models) {
    if (!IsPointInModels(engine, point, models))
        return false;
    GameModelVisibility visibility;
    ModelVisCookie shown(visibility);
    ShowForTest(shown, models);
    // This tells the sides apart where a pick meets a surface from one side only. A line that
    // leaves through one wall and comes back through another then counts 1 each way, while a line
    // through a single wall counts 1 one way and 0 the other. When eye and point coincide both
    // counts are 0, and only the point test above decides.
    return CountCrossings(engine, models, point, eye) == CountCrossings(engine, models, eye, point);
}

// The two lists run in parallel, the scene's models first and the extra ones after. With three
// scene models, two scene hulls and one extra, the hulls are two, a null, then the extra's. The
// extra hulls stay owned by the camera, so the pointers are good only until its lists change.
std::vector<render::GModelHandle>
Camera::AllBoundaryModels(std::vector<render::GModelHull*>& hulls) const {
    std::vector<render::GModelHandle> models;
    if (mScene != nullptr) {
        models = mScene->GetBoundaryModels();
        hulls = mScene->GetBoundaryHulls();
        hulls.resize(models.size(), nullptr);
    }
    for (std::size_t i = 0; i < mExtraBoundaryModels.size(); ++i) {
        models.push_back(mExtraBoundaryModels[i]);
        hulls.push_back(mExtraBoundaryHulls[i].get());
    }
    return models;
}

// Switching on without any boundary model leaves the setting as it was; switching off always
// works. ClipMove and IsInsideBoundaries don't look at the setting, so a caller that respects it
// must ask UsesBoundaries.
void Camera::SetUseBoundaries(bool on) {
    const bool any = !mExtraBoundaryModels.empty() ||
                     (mScene != nullptr && !mScene->GetBoundaryModels().empty());
    if (on && !any)
        return;
    mUseBoundaries = on;
}

void Camera::AddBoundaryModel(render::GModelHandle model, bool isStatic) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || model == 0 || IsBoundaryModel(model, false))
        return;
    // The hull is made before any list grows, so a failure leaves the three lists equally long;
    // they are read by a common index.
    std::unique_ptr<render::GModelHull> hull = render::CreateModelHull(*engine, model, false);
    if (!hull)
        return;
    // A moving model's hull is taken again from the model at every test.
    hull->m_Rebuild = isStatic ? 0 : 1;
    mExtraBoundaryModels.push_back(model);
    mExtraIsStatics.push_back(isStatic);
    mExtraBoundaryHulls.push_back(std::move(hull));
}

void Camera::RemoveBoundaryModel(render::GModelHandle model) {
    const auto found = std::find(mExtraBoundaryModels.begin(), mExtraBoundaryModels.end(), model);
    if (found == mExtraBoundaryModels.end())
        return;
    // Taken before the erase, which invalidates the iterator.
    const auto i = found - mExtraBoundaryModels.begin();
    mExtraBoundaryModels.erase(found);
    mExtraIsStatics.erase(mExtraIsStatics.begin() + i);
    mExtraBoundaryHulls.erase(mExtraBoundaryHulls.begin() + i);
}

void Camera::ClearBoundaryModels() {
    mExtraBoundaryModels.clear();
    mExtraIsStatics.clear();
    mExtraBoundaryHulls.clear();
}

bool Camera::IsBoundaryModel(render::GModelHandle model, bool extraOnly) const {
    if (std::find(mExtraBoundaryModels.begin(), mExtraBoundaryModels.end(), model) !=
        mExtraBoundaryModels.end())
        return true;
    if (extraOnly || mScene == nullptr)
        return false;
    const std::vector<render::GModelHandle> own = mScene->GetBoundaryModels();
    return std::find(own.begin(), own.end(), model) != own.end();
}

// The start is also the result: it ends where the move stopped. Without an engine or boundary
// models the move goes through whole.
void Camera::ClipMove(GVector3& from, const GVector3& to) {
    Ventrix* engine = GetEngine();
    std::vector<render::GModelHull*> hulls;
    const std::vector<render::GModelHandle> models = AllBoundaryModels(hulls);
    if (engine == nullptr || models.empty()) {
        from = to;
        return;
    }
    const float radius = mScene != nullptr ? mScene->GetCameraRadius() : 16.0f;
    render::MoveSphere(*engine, from, to, radius, hulls.data(), models.data(),
                       static_cast<int>(models.size()));
}

// The answer depends on the current view as well as the point: both must lie in the same region.
bool Camera::IsInsideBoundaries(const GVector3& point) const {
    Ventrix* engine = GetEngine();
    const std::vector<render::GModelHandle> own =
        mScene != nullptr ? mScene->GetBoundaryModels() : std::vector<render::GModelHandle>();
    // With no boundary models at all, there is nothing to be outside of.
    if (engine == nullptr || (own.empty() && mExtraBoundaryModels.empty()))
        return true;
    // Without a current view the point stands in for the eye, which leaves just the test that it
    // is inside the models.
    const GVector3 eye = mAngle.HasTarget() ? mAngle.GetCameraPosition() : point;
    // The scene's models and the extra ones are tested as two separate groups, and passing either
    // is enough. A line from one group's space into the other's is not joined up.
    return (!own.empty() && IsSameRegion(*engine, eye, point, own)) ||
           (!mExtraBoundaryModels.empty() &&
            IsSameRegion(*engine, eye, point, mExtraBoundaryModels));
}
