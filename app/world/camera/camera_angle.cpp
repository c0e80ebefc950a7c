/*
 * Converts a camera view between its target and its eye, keeps a scene's views in a table by name
 * and fills that table from text. ReadCameraAngles goes through the text line by line and gives
 * those under a known section header to ReadCameraLine, which adds a view only after its whole
 * line has read. Cuts and glides look a name up here and leave the movement to the camera, which
 * they reach through the world roots. The same roots lead to the scene's default field of view, so
 * a view that stores 0 follows whatever scene the camera has when it is asked.
 */
#include "app/world/camera/camera_angle.h"

#include "app/anim/screen_constants.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "engine/core/matrix.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

CameraAngleSpec::CameraAngleSpec(float horiz, float vert, const GVector3& target, float distance,
                                 float fov, std::int32_t type)
    : mHorizAngle(horiz), mVertAngle(vert), mTarget(target), mDistance(distance), mFOV(fov),
      mType(type) {}

bool CameraAngleSpec::HasTarget() const {
    return !(mTarget == kUnsetVector);
}

GVector3 CameraAngleSpec::GetCameraPosition() const {
    if (!HasTarget())
        return kUnsetVector;
    // The offset is turned by the pitch first and the heading second; swapping the turns would
    // give another eye. With both angles 0, distance 100 and target (10, 20, 30) the eye is (10,
    // 20, -70).
    GMatrix m;
    m.m[3][2] = -mDistance;
    m.RotateX(mVertAngle);
    m.RotateY(mHorizAngle);
    return m.GetRow(3) + mTarget;
}

void CameraAngleSpec::SetTargetFromEye(const GVector3& eye) {
    if (eye == kUnsetVector) {
        mTarget = kUnsetVector;
        return;
    }
    // The inverse of GetCameraPosition: the same turns in the same order on the opposite offset,
    // so the two must be changed together. With both angles 0 and distance 100, the eye (10, 20,
    // -70) gives back the target (10, 20, 30).
    GMatrix m;
    m.m[3][2] = mDistance;
    m.RotateX(mVertAngle);
    m.RotateY(mHorizAngle);
    mTarget = m.GetRow(3) + eye;
}

float CameraAngleSpec::GetFOV() const {
    return mFOV != 0.0f ? mFOV : GetSceneDefaultFOV();
}

// Compares what GetFOV answers, not the stored numbers: a view with 0 equals one that spells out
// the scene's default. A NaN in an angle or the distance makes every comparison false, so such a
// view does not even equal itself.
bool CameraAngleSpec::IsEqual(const CameraAngleSpec& o) const {
    constexpr float kTolerance = 1e-6f;
    return std::fabs(mHorizAngle - o.mHorizAngle) < kTolerance &&
           std::fabs(mVertAngle - o.mVertAngle) < kTolerance &&
           std::fabs(mDistance - o.mDistance) < kTolerance &&
           std::fabs(GetFOV() - o.GetFOV()) < kTolerance && mTarget.IsNearlyEqual(o.mTarget);
}

bool CameraAngleSpec::IsFinite() const {
    return std::isfinite(mHorizAngle) && std::isfinite(mVertAngle) && std::isfinite(mDistance) &&
           std::isfinite(mFOV) && std::isfinite(mTarget.x) && std::isfinite(mTarget.y) &&
           std::isfinite(mTarget.z);
}

float GetSceneDefaultFOV() {
    const WorldRoots& roots = GetWorldRoots();
    const CameraScene* scene = roots.camera() != nullptr ? roots.camera()->GetScene() : nullptr;
    return scene != nullptr ? scene->GetDefaultFOV() : 0.0f;
}

GRuntimeClass CameraAngleMgr::sRuntimeClass(
    "CameraAngleMgr", 2, sizeof(CameraAngleMgr), 200,
    [] { return static_cast<void*>(new CameraAngleMgr()); }, &CameraAngleMgr::PersistMembers,
    nullptr, 0, nullptr, &DeleteInstance<CameraAngleMgr>);

CameraAngleMgr::CameraAngleMgr() {
    sRuntimeClass.AddInstance(this);
}

CameraAngleMgr::~CameraAngleMgr() {
    Clear();
    sRuntimeClass.RemoveInstance(this);
}

// The table owns its angles. A pointer from GetAngle ends when its name is added again or the
// table is cleared, so don't keep one across a read of camera sections.
void CameraAngleMgr::AddAngle(const std::string& name, const CameraAngleSpec& view) {
    mAngles[name] = std::make_unique<CameraAngle>(view);
}

CameraAngle* CameraAngleMgr::GetAngle(const std::string& name) const {
    const auto found = mAngles.find(name);
    return found != mAngles.end() ? found->second.get() : nullptr;
}

void CameraAngleMgr::CutToCameraAngle(const std::string& name, bool cinematic, bool remember) {
    const WorldRoots& roots = GetWorldRoots();
    CameraAngle* angle = GetAngle(name);
    if (angle != nullptr && roots.camera() != nullptr)
        roots.camera()->CutTo(*angle, cinematic, remember);
}

void CameraAngleMgr::GlideToCameraAngle(const std::string& name, const GNotification& notification,
                                        bool cinematic, float steps, bool remember) {
    const WorldRoots& roots = GetWorldRoots();
    CameraAngle* angle = GetAngle(name);
    if (angle == nullptr || roots.camera() == nullptr) {
        // A script waiting on a glide that cannot start would wait for ever.
        GNotification(notification).Send();
        return;
    }
    roots.camera()->GlideTo(*angle, notification, cinematic, steps, remember);
}

// Appends to the list without clearing it. Without a camera there are no boundaries to ask, so the
// names pass as if includeOutside were set.
int CameraAngleMgr::CollectAngleNames(std::vector<std::string>& list, int type,
                                      bool includeOutside) const {
    const WorldRoots& roots = GetWorldRoots();
    Camera* camera = roots.camera();
    int count = 0;
    for (const auto& [name, angle] : mAngles) {
        // The cheap type check comes first, as the boundary test below may cast several rays for
        // each angle.
        if (type != kCameraUnknown && angle->mType != type)
            continue;
        if (!includeOutside && camera != nullptr &&
            !camera->IsInsideBoundaries(angle->GetCameraPosition()))
            continue;
        list.push_back(name);
        ++count;
    }
    return count;
}

void CameraAngleMgr::Clear() {
    mAngles.clear();
}

// ---- the camera sections of a scene description ----

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// The error text in ReadCameraLine spells this limit out, so change both together.
constexpr int kMaxItems = 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for a negative char, which a letter outside ASCII can
    // be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Items at commas outside braces; false when a brace is left open or too many items.
bool SplitItems(std::string_view line, std::vector<std::string_view>& items) {
    int depth = 0;
    std::size_t start = 0;
    // Runs one step past the end, where a made-up comma closes the last item. In "A, angle = {0,
    // 90}" the comma inside the braces is at depth 1, so the line gives two items.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : ',';
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        // Braces may not nest, and a closing one needs an opening one before it.
        if (depth < 0 || depth > 1)
            return false;
        if (c == ',' && depth == 0) {
            if (static_cast<int>(items.size()) == kMaxItems)
                return false;
            items.push_back(Trim(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    return depth == 0;
}

bool ReadNumber(std::string_view text, float& out) {
    text = Trim(text);
    if (text.empty() || text.size() > 64)
        return false;
    // strtof needs a terminated string, which a view into the middle of a line is not.
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtof(copy.c_str(), &end);
    // The whole text must be used up, so "12abc" fails; "inf", "nan" and numbers too large for a
    // float fail the finite test. The output may have been written even when the answer is false.
    return end == copy.c_str() + copy.size() && std::isfinite(out);
}

// "{a, b, ...}" with exactly count numbers.
bool ReadNumbers(std::string_view text, float* out, int count) {
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return false;
    text = text.substr(1, text.size() - 2);
    for (int i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i == count - 1;
        // A comma must follow each number but the last. For two numbers, "{1}" fails at the first
        // for want of a comma and "{1, 2, 3}" at the second for having one.
        if (last != (comma == std::string_view::npos))
            return false;
        if (!ReadNumber(last ? text : text.substr(0, comma), out[i]))
            return false;
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return true;
}

// A section header and the type its cameras get. Where takesFov is false, an FOV item is accepted
// but its value is not read, and the view keeps 0, the scene's default.
struct Section {
    const char* name;
    std::int32_t type;
    bool takesFov;
};
constexpr Section kSections[] = {
    {"ROOM_CAMERAS", kCameraRoom, false},
    {"CINEMATIC_CAMERAS", kCameraCinematic, true},
    {"DIALOGUE_CAMERAS", kCameraDialogue, true},
    {"INSPECT_CAMERAS", kCameraInspect, false},
};

// One camera line; an empty answer when it read, else what is wrong.
std::string ReadCameraLine(std::string_view line, const Section& section, CameraAngleMgr& mgr,
                           std::string* defaultName) {
    std::vector<std::string_view> items;
    if (!SplitItems(line, items))
        return "unbalanced braces or more than 20 items";
    std::string label;
    float angle[2] = {};
    float pos[3] = {};
    float fov = 0.0f;
    bool hasAngle = false, hasPos = false, isDefault = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string_view item = items[i];
        const std::size_t eq = item.find('=');
        const std::string_view key = Trim(item.substr(0, eq));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : Trim(item.substr(eq + 1));
        // Outside the inspect section the first item is the bare label. Inspect lines have none;
        // their model or noun further down serves as the label.
        if (i == 0 && section.type != kCameraInspect) {
            if (eq != std::string_view::npos || key.empty())
                return "the line does not begin with a label";
            label = key;
            continue;
        }
        if (SameText(key, "angle")) {
            if (!ReadNumbers(value, angle, 2))
                return "angle needs {horizontal, vertical} in degrees";
            hasAngle = true;
        } else if (SameText(key, "pos")) {
            if (!ReadNumbers(value, pos, 3))
                return "pos needs {x, y, z}";
            hasPos = true;
        } else if (SameText(key, "FOV")) {
            if (section.takesFov && (!ReadNumber(value, fov) || fov <= 0.0f || fov >= 180.0f))
                return "FOV needs degrees between 0 and 180";
        } else if (SameText(key, "default")) {
            // The flag counts only in the room section; elsewhere it is accepted and has no
            // effect.
            isDefault = section.type == kCameraRoom;
        } else if (section.type == kCameraInspect &&
                   (SameText(key, "model") || SameText(key, "noun"))) {
            // A label already set means that a model or noun came before, so a second one fails
            // the line.
            if (value.empty() || !label.empty())
                return "an inspect camera names one model or one noun";
            // An unknown key is skipped as long as it has a value after its equals sign; a bare
            // unknown word, or the empty item after a trailing comma, is skipped too.
            label = value;
        } else if (eq != std::string_view::npos && value.empty()) {
            return "\"" + std::string(key) + "\" has no value";
        }
    }
    if (label.empty())
        return "the camera has no label";
    if (!hasAngle || !hasPos)
        return "a camera needs both angle and pos";
    const float fovRadians = section.takesFov ? fov * kDegrees : 0.0f;
    // Nothing was stored before this point, so a line that fails leaves the table as it was. A
    // label used before, in whatever section, has its camera replaced.
    mgr.AddAngle(label,
                 CameraAngleSpec(angle[0] * kDegrees, angle[1] * kDegrees,
                                 GVector3(pos[0], pos[1], pos[2]), 1.0f, fovRadians, section.type));
    // The first room camera becomes the default until one with the flag comes, and the last
    // flagged one wins: for A, B with the flag, then C, the answer is B. A name the caller passes
    // in counts as already chosen, so only a flagged camera replaces it.
    if (defaultName != nullptr && section.type == kCameraRoom &&
        (isDefault || defaultName->empty()))
        *defaultName = label;
    return std::string();
}

} // namespace

void ReadCameraAngles(const std::string& text, const std::string& fileName, CameraAngleMgr& mgr,
                      std::vector<std::string>& errors, std::string* defaultName) {
    const Section* section = nullptr;
    std::size_t start = 0;
    // Blank lines, comments and skipped sections count too, so the numbers in the errors are those
    // of the text and the line limit covers everything.
    for (int lineNumber = 1; start < text.size() && lineNumber <= kMaxCameraLines; ++lineNumber) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.substr(0, 2) == "//")
            continue;
        if (line.front() == '[') {
            // Cleared before the name is looked up, so the lines after an unknown or unclosed
            // header are skipped instead of joining the section before it.
            section = nullptr;
            if (line.back() != ']')
                continue;
            const std::string_view name = line.substr(1, line.size() - 2);
            for (const Section& s : kSections)
                if (SameText(name, s.name))
                    section = &s;
            continue;
        }
        if (section == nullptr)
            continue;
        const std::string what = ReadCameraLine(line, *section, mgr, defaultName);
        if (!what.empty())
            errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + what);
    }
    // A later camera of another kind under the same label replaced the default room camera.
    if (defaultName != nullptr && !defaultName->empty()) {
        // Checked only after the last line, since any later line may reuse the label. The name is
        // then cleared; no other room camera takes its place.
        const CameraAngle* angle = mgr.GetAngle(*defaultName);
        if (angle == nullptr || angle->mType != kCameraRoom)
            defaultName->clear();
    }
}
