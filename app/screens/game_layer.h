#pragma once
// The layer on which play happens (the scene view and the inset view): it shows its centre
// control (the current scene or inset) beneath everything else on it, under the captions and
// whatever is added later, and adds one key, which finishes every actor's walk at once.
#include "app/ui/layer.h"

class PauseButton;

// The showcase room of the demo: draws while no stage's scene is current.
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
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Takes the old centre out and puts the new one (if any) at the bottom of the children,
    // activated like the layer.
    void SetCenter(Control* center);
    Control* GetCenter() const { return mCenter; }
    // A scene or inset being destroyed leaves every game layer that shows it as its centre,
    // also one that a load made and the centre never learnt of (a load given up part-way
    // reads the layer's centre, and then its stage frees the scene while the layer stays).
    static void DropCenter(const Control* center);
    bool OnKeyDown(int key, int flags) override;
    // The application's animator plays through this layer's updates.
    void JoinAnimator();
    // After a load, once every list holds its loaded entries.
    void OnGameLoaded();

private:
    void MakeParts();

    Control* mCenter = nullptr;
    std::unique_ptr<GameView> mRoomView;
    // Lies in the global layer while the game view exists.
    std::unique_ptr<PauseButton> mPauseButton;
};

// The layer manager's layer of that type as a game layer (11 the scene view, 5 the inset
// view); null when it does not exist.
GameLayer* FindGameLayer(int type);
