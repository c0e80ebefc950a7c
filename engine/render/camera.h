#pragma once
// The engine's orbit camera: it looks at a target point from a distance with a horizontal
// and a vertical angle, and derives from these the eye, the world-to-camera transform every
// renderer uses (with the field of view and aspect folded in, so that the visible volume is
// |x| <= z and |y| <= z), the projection scales and six clip planes.
#include "engine/core/matrix.h"
#include "engine/core/render_services.h"
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"
#include "engine/display/state_cookies.h"

namespace render {

class GCamera : public ::GEngineCamera, public ::GViewCamera {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr float kDefaultNear = 12.0f;
    static constexpr float kDefaultFar = 24000.0f;
    static constexpr float kDefaultFov = 1.0471975f; // 60 degrees

    explicit GCamera(int viewWidth = 640, int viewHeight = 480);
    GCamera(const GCamera&) = delete;
    GCamera& operator=(const GCamera&) = delete;
    ~GCamera() override;

    // Saved and restored with the engine: every member by its name.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void SetTargetPos(const GVector3& target, bool recompute);
    void SetViewDist(float distance, bool recompute);
    // Angles are kept within [-2 pi, 2 pi].
    void SetHorizAngle(float radians, bool recompute);
    void SetVertAngle(float radians, bool recompute);
    // Places the eye at the point, keeping the target.
    void LookFrom(const GVector3& eye);
    void Update();
    // 0 for near, far or fov means the default. A view without width or height is refused
    // (false, nothing changes).
    bool SetProjection(int width, int height, float nearDist, float farDist, float fov);
    void GetProjection(int* width, int* height, float* nearDist, float* farDist, float* fov) const;
    // Camera (scaled) space to world space.
    void GetInverseTransform(GMatrix& out) const;

    const GVector3& GetTargetPos() const { return m_TargetPos; }
    float GetHorizAngle() const { return m_HorizAngle; }
    float GetVertAngle() const { return m_VertAngle; }
    float GetViewDist() const { return m_ViewDist; }
    const GVector3& GetEyePos() const { return m_EyePos; }
    const GMatrix& GetTransform() const { return m_Transform; }
    int GetViewWidth() const { return m_ViewWidth; }
    int GetViewHeight() const { return m_ViewHeight; }
    float GetFov() const { return m_Fov; }
    const GPlane& GetClipPlane(int i) const { return m_ClipPlanes[i]; }
    float GetAspectScale() const { return m_AspectScale; }
    float GetFovScale() const { return m_FovScale; }
    float GetInvFovScale() const { return m_InvFovScale; }

    // What view cookies keep and put back.
    float GetHorizontalAngle() const override { return m_HorizAngle; }
    float GetVerticalAngle() const override { return m_VertAngle; }
    GVector3 GetTarget() const override { return m_TargetPos; }
    float GetDistance() const override { return m_ViewDist; }
    void SetHorizontalAngle(float radians) override { SetHorizAngle(radians, false); }
    void SetVerticalAngle(float radians) override { SetVertAngle(radians, false); }
    void SetTarget(const GVector3& target) override { SetTargetPos(target, false); }
    void SetDistance(float distance) override { SetViewDist(distance, false); }
    void UpdateCamera() override { Update(); }
    // The engine's viewport: its size and near, far and field of view.
    bool SetViewSize(int width, int height, float a, float b, float c) override {
        return SetProjection(width, height, a, b, c);
    }
    void GetViewSize(int* width, int* height, float* a, float* b, float* c) const override {
        GetProjection(width, height, a, b, c);
    }

    GVector3 m_TargetPos;
    float m_HorizAngle = 0.0f;
    float m_VertAngle = 0.0f;
    float m_ViewDist = 10.0f;
    GVector3 m_EyePos;
    GMatrix m_Transform;
    int m_ViewWidth;
    int m_ViewHeight;
    float m_Fov = kDefaultFov;
    GPlane m_ClipPlanes[6];
    float m_AspectScale = 1.0f;
    float m_FovScale;
    float m_InvFovScale;

private:
    struct Axes {
        GVector3 eye, right, up, forward;
    };
    Axes ComputeAxes() const;
};

} // namespace render
