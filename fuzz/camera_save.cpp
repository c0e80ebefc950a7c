// Saved cameras from outside, both forms (the first byte picks the form): the controller stack,
// its poppers and the angle table. The controllers are objects of their own classes that only a
// whole-game load makes, so here the stack's references find nothing: whatever the save says,
// the stack keeps the player's controller, every popper names a controller on it, and every
// angle kept is finite. Run with
// TQ5_FUZZ_WRITE_SEEDS=<directory> it writes a text and a binary save of a camera in the middle
// of a glide there, as seeds.
#include "app/world/camera/camera.h"
#include "app/world/camera/camera_angle.h"
#include "app/world/camera/camera_controller.h"
#include "tests/support/persist_roundtrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void Persist(Camera& camera, CameraAngleMgr& angles, GPersistState& s) {
    Camera::PersistMembers(&camera, s, 6);
    CameraAngleMgr::PersistMembers(&angles, s, 1);
}

void WriteSeeds(const std::string& directory) {
    Camera camera(GRect(0, 0, 640, 480));
    CameraAngleMgr angles;
    angles.AddAngle("a_door", CameraAngleSpec(0.5f, 0.1f, GVector3(10, 20, 30), 1.0f, 0, 1));
    angles.AddAngle("b_wall", CameraAngleSpec(-1.0f, 0.0f, GVector3(0, 5, 0), 1.0f, 1.0f, 3));
    // The camera starts with the player's controller at the bottom.
    camera.SetAngle(CameraAngle(*angles.GetAngle("b_wall")));
    auto* glide = new GlideController(camera, *angles.GetAngle("a_door"), GNotification(), 8.0f);
    camera.Push(glide, true);
    camera.AddPopper(std::make_unique<CameraControllerPopper>(camera, glide));
    for (const bool text : {true, false}) {
        std::ofstream out(directory + (text ? "/glide.txt" : "/glide.bin"), std::ios::binary);
        out.put(text ? 0 : 1);
        out << PersistWrite(text, "Camera", [&](GPersistState& s) { Persist(camera, angles, s); });
    }
    camera.Stop();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* directory = std::getenv("TQ5_FUZZ_WRITE_SEEDS"))
        WriteSeeds(directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || size > 200000)
        return 0;
    const std::string data(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    Camera camera(GRect(0, 0, 640, 480));
    CameraAngleMgr angles;
    try {
        PersistRead(data, (bytes[0] & 1) == 0, "Camera",
                    [&](GPersistState& s) { Persist(camera, angles, s); });
    } catch (GPersistState::X) {
    }
    for (std::size_t i = 0; i < camera.GetControllerCount(); ++i)
        if (camera.GetController(i) == nullptr)
            std::abort();
    for (const auto& [name, angle] : angles.GetAngles())
        if (angle->HasTarget() && !angle->IsFinite())
            std::abort();
    camera.RunPoppers();
    camera.Stop();
    if (camera.GetControllerCount() != 0 || camera.GetPopperCount() != 0)
        std::abort();
    return 0;
}
