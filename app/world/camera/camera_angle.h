#pragma once
// Camera angles: a complete description of a view (target, heading, pitch, distance, field of
// view, kind) and the table of a scene's named angles that the camera cuts and glides to.
#include "app/anim/screen_constants.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"
#include "engine/core/vector3.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Camera types (the game's enumeration of them).
enum CameraType : std::int32_t {
    kCameraUnknown = -1,
    kCameraInspect = 0,
    kCameraRoom = 1,
    kCameraCinematic = 2,
    kCameraDialogue = 3,
};

class CameraAngleSpec {
public:
    CameraAngleSpec() = default;
    CameraAngleSpec(float horiz, float vert, const GVector3& target, float distance, float fov,
                    std::int32_t type);

    // The eye: target + Ry(horizontal) Rx(vertical) (0, 0, -distance), computed as the engine
    // camera computes its own so that a cut lands on the same eye. Unset without a target.
    GVector3 GetCameraPosition() const;
    // The target that puts the eye at the point, keeping angles and distance.
    void SetTargetFromEye(const GVector3& eye);
    // The field of view, or the scene's default when it is 0 (0 without a scene).
    float GetFOV() const;
    // Angles, distance and effective field of view within 1e-6, targets nearly equal; the type
    // is not compared, and angles do not wrap (0 and 2 pi differ).
    bool IsEqual(const CameraAngleSpec& other) const;
    // Every number finite: views from scripts and saves that are not leave the view alone.
    bool IsFinite() const;
    bool HasTarget() const;

    float mHorizAngle = 0.0f;
    float mVertAngle = 0.0f;
    // Unset in an empty angle: it names no view, and a cut to it is refused.
    GVector3 mTarget = kUnsetVector;
    float mDistance = 0.0f;
    float mFOV = 0.0f;
    std::int32_t mType = kCameraUnknown;
};

class CameraAngle : public CameraAngleSpec {
public:
    CameraAngle() = default;
    explicit CameraAngle(const CameraAngleSpec& view) : CameraAngleSpec(view) {}
};

// The scene's default field of view as the camera's scene reports it; 0 without a scene.
float GetSceneDefaultFOV();

class GPersistState;

// One view as a member group of a save; a view that is not finite reads as the default.
// The type travels as its name; `typeByName` false reads the number older saves hold.
bool PersistCameraAngle(GPersistState& s, const char* name, CameraAngleSpec& angle,
                        bool typeByName);

class CameraAngleMgr {
    G_DECLARE_RUNTIME_CLASS()
    CameraAngleMgr();
    ~CameraAngleMgr();
    CameraAngleMgr(const CameraAngleMgr&) = delete;
    CameraAngleMgr& operator=(const CameraAngleMgr&) = delete;

    // Replaces (and deletes) an angle of the same name.
    void AddAngle(const std::string& name, const CameraAngleSpec& view);
    CameraAngle* GetAngle(const std::string& name) const;
    // Unknown names do nothing; a glide to one posts its notification so no waiter hangs.
    void CutToCameraAngle(const std::string& name, bool cinematic, bool remember);
    void GlideToCameraAngle(const std::string& name, const GNotification& notification,
                            bool cinematic, float steps, bool remember);
    // Names of the angles of the type (-1 every type), in name order, whose eye is inside the
    // camera boundaries (or every one with includeOutside); answers how many were appended.
    int CollectAngleNames(std::vector<std::string>& list, int type, bool includeOutside) const;
    void Clear();
    std::size_t GetCount() const { return mAngles.size(); }
    const std::map<std::string, std::unique_ptr<CameraAngle>>& GetAngles() const { return mAngles; }

    static bool PersistMembers(void* object, GPersistState& s, int version);

private:
    std::map<std::string, std::unique_ptr<CameraAngle>> mAngles;
};

// Reads the camera sections of a scene description text (ROOM_CAMERAS, CINEMATIC_CAMERAS,
// DIALOGUE_CAMERAS, INSPECT_CAMERAS) into the table: "label, angle = {h, v}, pos = {x, y, z}"
// with degrees, "FOV = degrees" where the section takes one and the flag "default". Other
// sections are skipped. A line that does not read is left out and described, as
// "file:line: what", in errors; the label of the default room angle goes to defaultName.
// Bounded: lines past kMaxCameraLines are not read.
inline constexpr int kMaxCameraLines = 4096;
void ReadCameraAngles(const std::string& text, const std::string& fileName, CameraAngleMgr& mgr,
                      std::vector<std::string>& errors, std::string* defaultName = nullptr);
