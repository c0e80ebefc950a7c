#pragma once
// The help screen: a framed, translucent panel in the middle of the screen showing one page
// of "HelpScreen.txt" at a time: a title, pictures, and texts that describe a use of the game
// or name the key bound to a command (its text from "Keyboard.txt"). The arrows and the Next
// and Previous buttons turn the pages; Escape or the Exit button closes it.
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <memory>
#include <vector>

class AppearanceUtil;
class Button;
class ConfigFile;
class ForceShowCursor;
class GameHelpText;
class GPersistState;
class TextControl;

class GameHelpLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    enum : int { kNextCode = 0, kPrevCode = 1, kExitCode = 2 };
    // Bounds on what a layout may ask for, so that hostile numbers stay cheap.
    static constexpr int kMaxPages = 256;
    static constexpr int kMaxPanelSize = 4096;

    GameHelpLayer();
    explicit GameHelpLayer(BroadcastTarget::LoadPath path);
    ~GameHelpLayer() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void ShowPage(int page);

    void OnActivate(int time) override;
    void OnDeactivate(int time) override;
    bool OnKeyDown(int key, int flags) override;
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;
    void Notify(int code) override;

    int GetCurrentPage() const { return mCurrPage; }
    int GetNumPages() const { return mNumPages; }
    TextControl* GetTitle() const { return mTitle.get(); }
    Button* GetNextButton() const { return mNext.get(); }
    Button* GetPrevButton() const { return mPrev.get(); }
    Button* GetExitButton() const { return mExit.get(); }
    const std::vector<GameHelpText*>& GetTextControls() const { return mTextControls; }
    const std::vector<SpriteControl*>& GetSpriteControls() const { return mSpriteControls; }

    std::unique_ptr<AppearanceUtil> mpAppearance;
    std::unique_ptr<TextControl> mTitle;
    std::unique_ptr<Button> mNext;
    std::unique_ptr<Button> mPrev;
    std::unique_ptr<Button> mExit;
    std::vector<SpriteControl*> mSpriteControls;
    std::vector<GameHelpText*> mTextControls;
    std::unique_ptr<ConfigFile> mHelpConfig;
    std::unique_ptr<ConfigFile> mKeyTextConfig;
    int mNumPages = 0;
    int mCurrPage = 0;
    std::unique_ptr<ForceShowCursor> mShowCursor;

private:
    // Reads both layout files; false (reported) when either can't be read.
    bool OpenLayouts();
    void BuildAppearance();
    void ClearPage();
    void AddEntries(int page, GPoint origin);
    void Close();
};

// The 2 x 2 rectangle around the screen's centre where a closed panel waits.
GRect ScreenCentreRect();
