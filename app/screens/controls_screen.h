#pragma once
// The controls screen: a framed, translucent panel with one row per command of
// "ConfigScreen.txt", a description and a key cap showing the bound key. Clicking a cap makes
// its text blink, hides the pointer and waits for a key; the next acceptable key is bound to
// that command in the live key table and in the settings store.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <memory>
#include <vector>

class AppearanceUtil;
class Button;
class ConfigFile;
class Font;
class ForceShowCursor;
class GameHelpText;
class GPersistState;
class HideCursor;
class TextControl;

class ConfigControlsLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kBlinkRate = 500;
    static constexpr int kMaxPanelSize = 4096;

    ConfigControlsLayer();
    explicit ConfigControlsLayer(BroadcastTarget::LoadPath path);
    ~ConfigControlsLayer() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Row i waits for a key.
    void SelectKey(int row);
    // Whether a key may be bound to the selected row's command.
    bool IsKeyAllowed(int key) const;

    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    bool OnLButtonDown(GPoint point) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;
    void Notify(int) override {}

    std::unique_ptr<AppearanceUtil> mpAppearance;
    std::unique_ptr<TextControl> mTitle;
    std::vector<GameHelpText*> mTextControls;
    std::vector<Button*> mButtons;
    std::vector<TextControl*> mButtonText;
    Font* mpKeyFont = nullptr;
    Font* mpDescFont = nullptr;
    int mSelected = -1;
    std::vector<int> mUIKeyMap;
    std::unique_ptr<ConfigFile> mKeyTextConfig;
    std::unique_ptr<HideCursor> mHideCursor;
    std::unique_ptr<ConfigFile> mControlsConfig;
    std::unique_ptr<ForceShowCursor> mShowCursor;

private:
    bool OpenLayouts();
    void BuildAppearance();
    void BuildRows();
    void ClearRows();
    void BindKey(int row, int key);
    // The hider goes into saves with the screen.
    void HideCursorWhileWaiting();
    void Close();
};
