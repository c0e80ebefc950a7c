#pragma once
// The end of the game: a full-screen picture; any key or click ends the program.
#include "app/ui/layer.h"

class FinishedLayer : public Layer {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr const char* kPicture = "Finished";

    FinishedLayer();
    explicit FinishedLayer(LoadPath path);
    ~FinishedLayer() override;

    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);
};
