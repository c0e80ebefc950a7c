#pragma once
// The pause screen: a centred "paused" picture over the dimmed, still game.
#include "app/ui/layer.h"

#include <memory>

class HideCursor;

class PauseLayer : public Layer {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 80;
    // The picture's name; a game whose files lack it gets one of kWidth x kHeight drawn here.
    static constexpr const char* kPicture = "paused";
    PauseLayer();
    explicit PauseLayer(LoadPath path);
    ~PauseLayer() override;
    void LoadResources() override;
    // The pointer is hidden while the pause screen is active.
    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    void MakePicture();
    std::unique_ptr<HideCursor> mHideCursor;
};
