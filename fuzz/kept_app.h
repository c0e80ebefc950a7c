#pragma once
// One headless application with its interface for every input of a target. Making one (its
// script engine, its function tables, its interface) costs many times what an input of the
// interface's targets does, so it is made once and kept; each input leaves the interface as it
// found it, with its bottom layer alone on the stack, which CheckInterfaceAtRest tells.
#include "app/ui/interface_mgr.h"
#include "app/world/app.h"

#include <cstdlib>

namespace fuzz_support {

inline App& KeptApp() {
    static App* const app = [] {
        auto* made = new App(nullptr, nullptr);
        made->BuildInterface();
        return made;
    }();
    return *app;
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
