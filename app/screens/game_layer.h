#pragma once
// The game view: a screen-sized layer whose centre control shows the current room, stepped
// on the layer's own clock so that the room stands still while another layer covers it.
#include "app/ui/layer.h"

class PauseButton;

class GameView : public Control {
    G_DECLARE_RUNTIME_CLASS()
    explicit GameView(const GRect& rect);
    explicit GameView(LoadPath path);
    ~GameView() override;
    void OnUpdate(int time) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
};

class GameLayer : public Layer {
    G_DECLARE_RUNTIME_CLASS()
    GameLayer();
    explicit GameLayer(LoadPath path);
    ~GameLayer() override;
    GameView* GetCentre() { return mCentre.get(); }
    // The application's animator plays through this layer's updates.
    void JoinAnimator();

private:
    std::unique_ptr<GameView> mCentre;
    // Lies in the global layer while the game view exists.
    std::unique_ptr<PauseButton> mPauseButton;
};
