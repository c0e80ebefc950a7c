#pragma once
// One headless application with its interface for every input of a target. Making one (its
// script engine, its function tables, its interface) costs many times what an input of the
// interface's targets does, so it is made once and kept; each input leaves the interface as it
// found it, with its bottom layer alone on the stack, which CheckInterfaceAtRest tells.
#include "app/screens/screen_services.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"

#include <cstddef>
#include <cstdlib>

namespace fuzz_support {

inline App& KeptApp() {
    static App* const app = [] {
        InstallScreens();
        auto* made = new App(nullptr, nullptr);
        made->BuildInterface();
        return made;
    }();
    return *app;
}

// Deletes the layer of `type` the layer manager made, if any, so that the next input's layer
// of that type is made again (and reads its files again).
inline void DiscardLayer(LayerMgr& layers, InterfaceMgr& ui, int type) {
    Layer*& layer = layers.mLayers[type];
    if (layer == nullptr)
        return;
    ui.ReleaseMouseCaptureOf(layer);
    ui.ReleaseKeyCaptureOf(layer);
    ui.RemoveLayer(layer);
    delete layer;
    layer = nullptr;
}

// Whatever an input opened above the bottom layer closes, and every layer it made goes.
inline void ResetInterface(App& app) {
    InterfaceMgr& ui = *app.mInterfaceMgr;
    for (std::size_t n = ui.GetLayerStack().size(); n > 1; --n)
        ui.Pop(false);
    for (int type = 0; type < kLayerTypeCount; ++type)
        DiscardLayer(*app.mLayerMgr, ui, type);
}

// An input that left a layer above the bottom one or a capture behind would change what the
// next input does: that is a fault of the input's own clean-up, or of the interface's.
inline void CheckInterfaceAtRest(InterfaceMgr& ui) {
    if (ui.GetLayerStack().size() != 1 ||
        ui.GetLayerStack().front().mLayer != ui.GetPrivateBottomLayer() ||
        ui.GetMouseCapture() != nullptr || ui.GetKeyCapture() != nullptr)
        std::abort();
}

} // namespace fuzz_support
