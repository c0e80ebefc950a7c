// Random event streams through the interface: keys, clicks, drags, layer opens and closes,
// captures and broadcasts. The stack never empties and no capture outlives its holder.
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/game/app.h"
#include "fuzz/kept_app.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
// Turns each three bytes of input into one interface operation on an application that is kept
// between inputs, and checks the layer stack and the mouse capture after each step. The control
// defined here serves as the capture holder, and is replaced or destroyed in mid-stream. At the
// end the capture is released and the interface reset, so that the next input starts from rest.
class Grabber : public Control {
public:
    explicit Grabber(const GRect& r) : Control(r) { Show(true); }
    bool OnClick(GPoint, int) override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App& app = fuzz_support::KeptApp();
    InterfaceMgr& ui = *app.mInterfaceMgr;
    LayerMgr& layers = *app.mLayerMgr;
    std::unique_ptr<Grabber> grabber;
    // At most 4096 steps, so every input runs in bounded time.
    for (std::size_t i = 0; i + 2 < size && i < 3 * 4096; i += 3) {
        // Values 0 to 10 have their own case and 11 falls to the default, so a byte of 23 starts a
        // drag.
        const int op = data[i] % 12;
        const int a = data[i + 1];
        const int b = data[i + 2];
        const GPoint p(a * 3, b * 2);
        switch (op) {
        case 0:
            ui.OnKeyDown(a, 0);
            break;
        case 1:
            ui.OnChar(a, 0);
            break;
        case 2:
            ui.OnMouseMove(p);
            break;
        case 3:
            ui.RouteMouseButton(p, b & 7, &EventHandler::OnClick);
            break;
        case 4:
            // The layer number runs from -2 to 17, so negative numbers are tried too.
            layers.OpenLayer(a % 20 - 2, b % 3);
            break;
        case 5:
            layers.CloseLayer(a % 20 - 2);
            break;
        case 6:
            layers.PopToLayer(a % 20 - 2);
            break;
        case 7:
            // The new control is built before the old one is destroyed, and takes the capture
            // straight after.
            grabber = std::make_unique<Grabber>(GRect(p, GSize(b, a)));
            ui.SetMouseCapture(grabber.get());
            break;
        case 8:
            grabber.reset();
            break;
        case 9:
            ui.DispatchMessage(RefHolder<UIMessage>(new UIMessage(1024 + a % 110)));
            break;
        case 10:
            ui.RoutePollKeys();
            break;
        default:
            ui.RouteDragStart(p, GPoint(b, a), 1, &EventHandler::OnDragStart);
            break;
        }
        // The emptiness test must come first, since front() needs an element. No close or pop,
        // whatever its number, may remove the private bottom layer.
        if (ui.GetLayerStack().empty() ||
            ui.GetLayerStack().front().mLayer != ui.GetPrivateBottomLayer())
            std::abort();
        // Once the control is destroyed grabber.get() is null, so a capture still set then aborts.
        if (ui.GetMouseCapture() != nullptr && ui.GetMouseCapture() != grabber.get())
            std::abort();
    }
    // The control lives until the function returns, after the final check, so its capture has to
    // be given up here.
    if (grabber != nullptr)
        ui.ReleaseMouseCaptureOf(grabber.get());
    fuzz_support::ResetInterface(app);
    fuzz_support::CheckInterfaceAtRest(ui);
    return 0;
}
