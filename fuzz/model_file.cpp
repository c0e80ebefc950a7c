// ".mod" model images: read with and without a 3D device (the face-list block is read only
// with one), then bounds, a ray test, face lists and smooth normals, visibility, and a save read
// back again.
#include "engine/render/model.h"
#include "engine/render/render_error.h"
#include "engine/render/render_hooks.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void Exercise(const std::uint8_t* data, std::size_t size, bool device) {
    render::RenderHooks().device3D = device;
    render::GModel model("fuzz");
    try {
        model.LoadFromMemory(data, size, "fuzz.mod");
    } catch (const render::GRenderFileError&) {
        return;
    }
    model.SetVisible(true);
    model.GetBounds();
    float distance = 2147483648.0f;
    GVector3 hit;
    model.RayTest(GVector3(0.5f, 0.25f, -1000.0f), GVector3(0.5f, 0.25f, 1000.0f), distance, hit);
    // Smooth normals follow the face lists (read or built) across meshes and groups.
    model.UpdateFaceNormals();
    for (render::GMesh& mesh : model.m_Meshes)
        model.UpdateSmoothNormals(mesh);
    model.SetGroupVisible(0, 0, false);
    model.GetBounds();
    int group = 0, vertex = 0;
    model.FindSpecialVertex(0, &group, &vertex);
    const std::string saved = model.WriteModel();
    render::GModel again("again");
    // What was read and written must read back.
    again.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size(),
                         "again.mod");
    model.Tick();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Exercise(data, size, false);
    Exercise(data, size, true);
    render::RenderHooks().device3D = false;
    return 0;
}
