// The camera sections of a scene description on arbitrary text: every error names the file and
// a line, every angle kept is finite and of a camera type, and a default names a room angle.
#include "app/world/camera/camera_angle.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CameraAngleMgr mgr;
    std::vector<std::string> errors;
    std::string defaultName;
    ReadCameraAngles(text, "fuzz.sif", mgr, errors, &defaultName);
    for (const std::string& error : errors)
        if (error.rfind("fuzz.sif:", 0) != 0)
            std::abort();
    for (const auto& [name, angle] : mgr.GetAngles())
        if (name.empty() || !angle->IsFinite() || angle->mType < kCameraInspect ||
            angle->mType > kCameraDialogue || angle->mDistance != 1.0f)
            std::abort();
    if (!defaultName.empty()) {
        const CameraAngle* angle = mgr.GetAngle(defaultName);
        if (angle == nullptr || angle->mType != kCameraRoom)
            std::abort();
    }
    return 0;
}
