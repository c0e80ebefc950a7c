#pragma once
// What the right-click bar's fuzz targets share: a game that opens, closes and quits nothing,
// and the bar popped up over a pushed layer of a headless application.
#include "app/screens/rc_bar.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/layer.h"
#include "fuzz/kept_app.h"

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

// Runs the body with the bar that a right click at the point pops up from the layout, the game
// installed for the time; the bar is closed and the layer popped after it, and the interface
// holds its bottom layer alone again.
template <class Body>
void WithRCBar(RCBarGame& game, RCBarDataHolder layout, GPoint at, Body body) {
    InterfaceMgr& ui = *fuzz_support::KeptApp().mInterfaceMgr;
    SetRCBarGame(&game);
    {
        Layer layer(GRect(0, 0, 640, 480));
        layer.Show(true);
        layer.Push(2);
        RCBarPopper popper;
        popper.mLayout = layout;
        popper.OnRightClick(at, 0);
        body(popper, *popper.GetRCBar());
        popper.CloseBar();
        layer.Pop();
    }
    SetRCBarGame(nullptr);
    fuzz_support::CheckInterfaceAtRest(ui);
}
