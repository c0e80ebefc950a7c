#pragma once
// What the right-click bar's fuzz targets share: a game that opens, closes and quits nothing,
// and the bar popped up over a pushed layer of a headless application.
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/app.h"

#include <cstdlib>
#include <memory>
#include <utility>

class FuzzBarGame : public RCBarGame {
public:
    int GetCurrentLayerType() override { return 11; }
    Registry* GetSettings() override { return nullptr; }
    void OpenLayer(int, int) override {}
    void CloseLayer(int) override {}
    void Quit() override {}
};

// A broken promise of the bar is a crash the fuzzer keeps.
inline void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The headless application every input's bar pops up in. Making one (its script engine, its
// function tables, its interface) cost many times what an input does, so it is made once and
// kept; each input leaves its interface as it found it, which WithRCBar checks.
inline App& RCBarApp() {
    static App* app = [] {
        auto* made = new App(nullptr, nullptr);
        made->BuildInterface();
        return made;
    }();
    return *app;
}

// Runs the body with the bar that a right click at the point pops up from the layout, the game
// installed for the time; the bar is closed and the layer popped after it, and the interface
// holds its bottom layer alone again.
template <class Body>
void WithRCBar(RCBarGame& game, std::shared_ptr<RCBarData> layout, GPoint at, Body body) {
    InterfaceMgr& ui = *RCBarApp().mInterfaceMgr;
    SetRCBarGame(&game);
    {
        Layer layer(GRect(0, 0, 640, 480));
        layer.Show(true);
        layer.Push(2);
        RCBarPopper popper;
        popper.mLayout = std::move(layout);
        popper.OnRightClick(at, 0);
        body(popper, *popper.GetRCBar());
        popper.CloseBar();
        layer.Pop();
    }
    SetRCBarGame(nullptr);
    Check(ui.GetLayerStack().size() == 1 &&
          ui.GetLayerStack().front().mLayer == ui.GetPrivateBottomLayer());
}
