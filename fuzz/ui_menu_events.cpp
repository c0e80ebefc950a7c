// Random pointer and key streams against a layer holding a menu bar with drop-downs, nested and
// shared sub-menus and separators, while items come and go. The mouse capture is only ever
// held by a live menu and every selection names an item of its menu.
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/menu.h"
#include "fuzz/kept_app.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
void Collect(Menu* menu, std::vector<Menu*>& out, int depth) {
    if (menu == nullptr || depth > 8)
        return;
    out.push_back(menu);
    for (int i = 0; i < menu->GetItemCount(); ++i)
        Collect(menu->GetSubMenu(i), out, depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InterfaceMgr& ui = *fuzz_support::KeptApp().mInterfaceMgr;
    Layer layer(GRect(0, 0, 640, 480));
    layer.Show(true);
    layer.Push(2);
    auto bar = std::make_unique<Menu>(GPoint(10, 10), MenuStyle());
    layer.AddChild(bar.get());
    bar->Show(true);
    const int file = bar->AddSubMenu("File");
    bar->AddSeparator();
    bar->AddNotifyItem("Help", 0, 1);
    Menu* drop = bar->GetSubMenu(file);
    drop->AddNotifyItem("Open", 0, 2);
    drop->AddSeparator();
    const int more = drop->AddSubMenu("More");
    drop->GetSubMenu(more)->AddNotifyItem("Deep", 0, 3);
    bar->AttachSubMenu("Shared", drop->GetSubMenu(more));

    GPoint last;
    // At most 4096 steps, so every input runs in bounded time.
    for (std::size_t i = 0; i + 2 < size && i < 3 * 4096; i += 3) {
        const int a = data[i + 1];
        const int b = data[i + 2];
        const GPoint p(a * 3 - 40, b * 2 - 20);
        std::vector<Menu*> menus;
        Collect(bar.get(), menus, 0);
        Menu* some = menus[static_cast<std::size_t>(b) % menus.size()];
        switch (data[i] % 12) {
        case 0:
            ui.OnKeyDown(a % 48, 0);
            break;
        case 1:
            ui.OnMouseMove(p);
            ui.RouteMouseMove(p, GPoint(p.x - last.x, p.y - last.y), 0, &EventHandler::OnMouseMove);
            last = p;
            break;
        case 2:
            ui.OnLButtonDown(p);
            ui.RouteMouseButton(p, 0, &EventHandler::OnClick);
            break;
        case 3:
            ui.RouteDragStart(p, last, 1, &EventHandler::OnDragStart);
            break;
        case 4:
            ui.RouteMouseMove(p, GPoint(1, 1), 1, &EventHandler::OnDrag);
            break;
        case 5:
            ui.RouteMouseButton(p, 0, &EventHandler::OnDragEnd);
            break;
        case 6:
            some->RemoveItem(a % 6);
            break;
        case 7:
            if (a % 3 == 0)
                some->AddSeparator(a % 5 - 1);
            else if (a % 3 == 1)
                some->AddNotifyItem("New", 0, 4, a % 5 - 1);
            else if (menus.size() < 24)
                some->AddSubMenu("Sub", a % 5 - 1);
            break;
        case 8:
            some->Select(a % 8 - 1, (b & 1) != 0);
            break;
        case 9:
            some->Close((a & 1) != 0, false);
            break;
        case 10:
            ui.RouteMouseButton(p, 4, &EventHandler::OnRightClick);
            ui.OnRButtonDown(p);
            break;
        default:
            bar->Show((a & 1) != 0);
            break;
        }
        menus.clear();
        Collect(bar.get(), menus, 0);
        bool captureOk = ui.GetMouseCapture() == nullptr;
        for (Menu* m : menus) {
            if (m->GetSelection() < -1 || m->GetSelection() >= m->GetItemCount())
                std::abort();
            captureOk = captureOk || ui.GetMouseCapture() == m;
        }
        if (!captureOk)
            std::abort();
    }
    // The menus go, and with them any capture one holds; the layer leaves the stack.
    if (ui.GetMouseCapture() != nullptr)
        ui.ReleaseMouseCaptureOf(ui.GetMouseCapture());
    bar.reset();
    layer.Pop();
    fuzz_support::CheckInterfaceAtRest(ui);
    return 0;
}
