/*
 * Keeps an orbit camera's inputs (target, distance, two angles, field of view, view size) and
 * derives the eye, transform and scales from them in Update. The setters take a flag so that
 * several inputs can change before one Update; until then the derived members are stale.
 * ComputeAxes builds the camera's frame for both Update and GetInverseTransform. SetProjection
 * keeps near and far only as clip plane distances multiplied by m_FovScale, and GetProjection
 * divides that scale out again.
 */
#include "engine/render/camera.h"

#include "engine/core/angles.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"
#include "engine/storage/value_persist.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace render {

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kSide = 0.70710677f;
// Beyond this the world's up is too close to the view direction to make a frame from.
constexpr float kSteepLimit = 0.9999f;
} // namespace

GRuntimeClass GCamera::sRuntimeClass(
    "GCamera", 3, sizeof(GCamera), 50, []() -> void* { return new GCamera(); },
    &GCamera::PersistMembers, nullptr, 0, nullptr, &DeleteInstance<GCamera>);

GCamera::~GCamera() {
    sRuntimeClass.RemoveInstance(this);
}

bool GCamera::PersistMembers(void* object, GPersistState& s, int) {
    auto& c = *static_cast<GCamera*>(object);
    bool ok = PersistVector(s, "m_TargetPos", c.m_TargetPos, GVector3());
    // The call stands before && ok so that the remaining members are still handled after one has
    // failed. Derived members are persisted too, so nothing is recomputed here.
    ok = PersistFloatOrZero(s, "m_HorizAngle", c.m_HorizAngle) && ok;
    ok = PersistFloatOrZero(s, "m_VertAngle", c.m_VertAngle) && ok;
    ok = PersistFloatOrZero(s, "m_ViewDist", c.m_ViewDist) && ok;
    ok = PersistVector(s, "m_EyePos", c.m_EyePos, GVector3()) && ok;
    ok = PersistMatrix(s, "m_Transform", c.m_Transform) && ok;
    ok = PersistIntOrZero(s, "m_ViewWidth", c.m_ViewWidth) && ok;
    ok = PersistIntOrZero(s, "m_ViewHeight", c.m_ViewHeight) && ok;
    ok = PersistFloatOrZero(s, "m_Fov", c.m_Fov) && ok;
    {
        GPersistScope planes(s, "m_ClipPlanes", GPersistScope::kGroup);
        for (int i = 0; i < 6; ++i) {
            GPersistScope plane(s, std::to_string(i).c_str(), GPersistScope::kGroup);
            GPlane& p = c.m_ClipPlanes[i];
            ok = PersistFloatOrZero(s, "a", p.n.x) && ok;
            ok = PersistFloatOrZero(s, "b", p.n.y) && ok;
            ok = PersistFloatOrZero(s, "c", p.n.z) && ok;
            ok = PersistFloatOrZero(s, "d", p.d) && ok;
        }
    }
    ok = PersistFloatOrZero(s, "m_AspectScale", c.m_AspectScale) && ok;
    ok = PersistFloatOrZero(s, "m_FovScale", c.m_FovScale) && ok;
    ok = PersistFloatOrZero(s, "m_InvFovScale", c.m_InvFovScale) && ok;
    return ok;
}

// Does not call Update, so eye and transform cannot be used until someone does.
GCamera::GCamera(int viewWidth, int viewHeight)
    : m_ViewWidth(viewWidth), m_ViewHeight(viewHeight), m_FovScale(std::tan(kDefaultFov / 2)),
      m_InvFovScale(1.0f / std::tan(kDefaultFov / 2)) {
    sRuntimeClass.AddInstance(this);
    m_Transform.m[0][0] = 2147483648.0f; // not computed yet
    m_ClipPlanes[0] = {GVector3(0, 0, 1), -kDefaultNear * m_FovScale};
    m_ClipPlanes[1] = {GVector3(0, 0, -1), kDefaultFar * m_FovScale};
    // The four sides are |x| <= z and |y| <= z with unit normals pointing inwards: for x = 2, z =
    // 3, plane 3 gives (3 - 2) * 0.7071, positive and so inside.
    m_ClipPlanes[2] = {GVector3(kSide, 0, kSide), 0};
    m_ClipPlanes[3] = {GVector3(-kSide, 0, kSide), 0};
    m_ClipPlanes[4] = {GVector3(0, -kSide, kSide), 0};
    m_ClipPlanes[5] = {GVector3(0, kSide, kSide), 0};
}

void GCamera::SetTargetPos(const GVector3& target, bool recompute) {
    m_TargetPos = target;
    if (recompute)
        Update();
}

void GCamera::SetViewDist(float distance, bool recompute) {
    m_ViewDist = distance;
    if (recompute)
        Update();
}

void GCamera::SetHorizAngle(float radians, bool recompute) {
    m_HorizAngle = WrapAngle(radians);
    if (recompute)
        Update();
}

void GCamera::SetVertAngle(float radians, bool recompute) {
    m_VertAngle = WrapAngle(radians);
    if (recompute)
        Update();
}

void GCamera::LookFrom(const GVector3& eye) {
    GVector3 d = m_TargetPos - eye;
    m_ViewDist = d.Length();
    m_HorizAngle = std::atan2(d.x, d.z);
    d.Normalize();
    // An eye above the target gives a positive angle: from (0, 5, -5) to the origin d.y is -0.7071
    // and the angle 0.785. Rounding can push d.y just past 1 in size, where acos gives NaN, hence
    // the clamp.
    m_VertAngle = std::acos(std::clamp(d.y, -1.0f, 1.0f)) - kHalfPi;
    Update();
}

GCamera::Axes GCamera::ComputeAxes() const {
    GMatrix m;
    // Starts the eye behind the target along -z, then tilts before turning; the other order would
    // tilt about the world's x axis whatever the horizontal angle.
    m.m[3][2] = -m_ViewDist;
    m.RotateX(m_VertAngle);
    m.RotateY(m_HorizAngle);
    Axes a;
    a.eye = m.GetRow(3) + m_TargetPos;
    a.forward = m_TargetPos - a.eye;
    a.forward.Normalize();
    const GVector3& f = a.forward;
    if (std::fabs(f.y) > kSteepLimit || (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f)) {
        // Straight up or down: the horizontal angle still says which way is right.
        a.right = GVector3(std::cos(m_HorizAngle), 0.0f, -std::sin(m_HorizAngle));
        if (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f)
            a.forward = GVector3(std::sin(m_HorizAngle), 0.0f, std::cos(m_HorizAngle));
        a.up = CrossProduct(a.forward, a.right);
        a.up.Normalize();
    } else {
        // The world's up less its part along f: for f = (0, -0.6, 0.8) this is (0, 0.64, 0.48),
        // normalized to (0, 0.8, 0.6). Its length shrinks towards zero as f nears the vertical,
        // which the branch above catches.
        a.up = GVector3(-f.x * f.y, 1.0f - f.y * f.y, -f.y * f.z);
        a.up.Normalize();
        a.right = CrossProduct(a.up, f);
    }
    return a;
}

void GCamera::Update() {
    const Axes a = ComputeAxes();
    m_EyePos = a.eye;
    const GVector3& r = a.right;
    const GVector3& u = a.up;
    const GVector3& f = a.forward;
    m_Transform.SetRow(0, GVector3(r.x, u.x, f.x));
    m_Transform.SetRow(1, GVector3(r.y, u.y, f.y));
    m_Transform.SetRow(2, GVector3(r.z, u.z, f.z));
    m_Transform.SetRow(
        3, GVector3(-DotProduct(r, a.eye), -DotProduct(u, a.eye), -DotProduct(f, a.eye)));
    if (m_ViewHeight > 0)
        m_AspectScale = static_cast<float>(m_ViewWidth) / static_cast<float>(m_ViewHeight);
    m_FovScale = std::tan(m_Fov * 0.5f) * m_AspectScale;
    m_InvFovScale = 1.0f / m_FovScale;
    // At 640 x 480 and 60 degrees the aspect is 1.3333 and m_FovScale is 0.5774 * 1.3333 = 0.7698.
    // Scaled |y| <= z then means 1.3333 y <= 0.7698 z, or y <= 0.5774 z, so m_Fov is the vertical
    // angle.
    m_Transform.Scale(1.0f, m_AspectScale, m_FovScale);
}

bool GCamera::SetProjection(int width, int height, float nearDist, float farDist, float fov) {
    if (width <= 0 || height <= 0)
        return false;
    if (nearDist == 0.0f)
        nearDist = kDefaultNear;
    if (farDist == 0.0f)
        farDist = kDefaultFar;
    if (fov == 0.0f)
        fov = kDefaultFov;
    m_Fov = fov;
    m_ViewWidth = width;
    m_ViewHeight = height;
    // Must come before the planes, which need the new m_FovScale: at 0.7698 a near distance of 12
    // becomes d = -9.24.
    Update();
    m_ClipPlanes[0].d = -nearDist * m_FovScale;
    m_ClipPlanes[1].d = farDist * m_FovScale;
    return true;
}

void GCamera::GetProjection(int* width, int* height, float* nearDist, float* farDist,
                            float* fov) const {
    if (width != nullptr)
        *width = m_ViewWidth;
    if (height != nullptr)
        *height = m_ViewHeight;
    if (nearDist != nullptr)
        *nearDist = -(m_InvFovScale * m_ClipPlanes[0].d);
    if (farDist != nullptr)
        *farDist = m_InvFovScale * m_ClipPlanes[1].d;
    if (fov != nullptr)
        *fov = m_Fov;
}

// Needs no general inversion: the axes become rows and each scale is divided out. The axes come
// from the current inputs but the scales from the last Update, so after a change call Update
// first.
void GCamera::GetInverseTransform(GMatrix& out) const {
    const Axes a = ComputeAxes();
    out.SetRow(0, a.right);
    out.SetRow(1, a.up * (1.0f / m_AspectScale));
    out.SetRow(2, a.forward * m_InvFovScale);
    out.SetRow(3, a.eye);
}

} // namespace render
