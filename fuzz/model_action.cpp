// ".act" action images over a fixed two-mesh model: every frame in order, interpolation,
// the per-mesh queries and undoing a frame's deltas.
#include "engine/render/model_action.h"
#include "engine/render/model.h"
#include "engine/render/render_error.h"
#include "tools/model_tools/mod_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The model is built first, by writing and loading a ".mod" image, because the action is
// constructed against it. Only GRenderFileError counts as a refused file; an exception of another
// type leaves the function and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tools::ModelDesc desc = tools::MakeCubeModel();
    desc.meshes.push_back(desc.meshes[0]);
    const std::string bytes = tools::WriteModFile(desc);
    render::GModel model("cube");
    model.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                         "cube.mod");
    try {
        render::GModelAction action("fuzz", std::vector<std::uint8_t>(data, data + size), &model);
        // However many frames the action reports, at most 256 are played, which bounds the time of
        // one input.
        const int frames = std::min(action.GetFrameCount(), 256);
        for (int f = 0; f < frames; ++f) {
            action.SetFrame(f);
            action.Interpolate(0.5f);
        }
        action.SetFrame(0);
        action.Interpolate(0.25f);
        action.Interpolate(1.0f);
        for (int m = 0; m < std::min(action.GetMeshCount(), 3); ++m) {
            action.MeshIsAnimated(m);
            GMatrix out;
            // The frame asked for is one past the last played: after frames 0 to 9 it is 10.
            action.GetMeshTransformAt(out, frames, m);
            action.ApplyMeshFrame(1, m, true);
        }
        model.GetBounds();
    } catch (const render::GRenderFileError&) {
    }
    return 0;
}
