#pragma once
// One screen of the interface: a parent control on the interface manager's layer stack with
// its own clock, which stands still while the layer is covered, and four dimmed strips that
// show a still picture of it around a smaller layer pushed over it.
#include "engine/core/parent_control.h"
#include "engine/display/screen_strip.h"

class GPersistState;

// One dimmed strip, saved as a member group under its name: the sprite and "mRect".
class LayerBorder : public ScreenStrip {
public:
    bool Persist(GPersistState& state, const char* name);
};

class Layer : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    Layer();
    explicit Layer(const GRect& rect);
    Layer(GPoint origin, std::uint32_t sprite);
    explicit Layer(LoadPath path);
    ~Layer() override;

    void Activate() override;
    void Deactivate() override;
    void HandleMessage(const RefHolder<UIMessage>& message) override;
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;

    // Pause mode 0 pauses animations, sounds and every sound track under the layer, 1 keeps
    // the ambient sound, 2 pauses nothing.
    virtual void Push(int pauseMode);
    virtual void Pop();
    virtual void PopNoResume();
    virtual bool IsTopLayer();
    virtual bool IsInStack();
    virtual void CaptureBorders(std::uint32_t screenSprite, const GRect& rect);
    virtual void DrawBorders(std::uint32_t target, const GRegion* region);

    // The layer's clock for a game time: stands still while the layer is inactive.
    int GetTime(int gameTime) const;
    int GetTime() const;
    void ClearBorders();

    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mTimeDelay = 0;
    int mSavedTime = 0;
    LayerBorder mLeft, mTop, mRight, mBottom;
};

// The bottom of the layer stack: black wherever no layer covers the screen.
class PrivateBottomLayer : public Layer {
    G_DECLARE_RUNTIME_CLASS()
    PrivateBottomLayer();
    explicit PrivateBottomLayer(LoadPath path);
    ~PrivateBottomLayer() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void DrawBorders(std::uint32_t, const GRegion*) override {}
};

// The screen rectangle at this moment.
GRect GetScreenRect();
