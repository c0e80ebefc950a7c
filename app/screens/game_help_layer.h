#pragma once
// The game's help screen, small for now: a panel over the game view with a word-wrapped help
// text, a list of the game's sounds (a click plays one), a field to type a note in, a signal
// lamp cycling through its lights and a close button.
#include "app/ui/layer.h"
#include "engine/core/notify.h"
#include "engine/display/auto_sprite.h"

#include <memory>

class Button;
class CyclerControl;
class GPersistState;
class ListBox;
class SingleLineEditBox;
class TextBox;

class GameHelpLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    static constexpr int kCloseCode = 1;
    // Codes of the list's clicks start here: the code less this is the sound's index.
    static constexpr int kSoundCodes = 100;

    GameHelpLayer();
    explicit GameHelpLayer(BroadcastTarget::LoadPath path);
    ~GameHelpLayer() override;

    bool OnKeyDown(int key, int flags) override;
    void Notify(int code) override;

    ListBox* GetSoundList() const { return mSounds.get(); }
    SingleLineEditBox* GetNote() const { return mNote.get(); }
    Button* GetCloseButton() const { return mClose.get(); }
    CyclerControl* GetLamp() const { return mLamp.get(); }
    // The sound an index of the list plays; null past the list.
    static const char* SoundName(int index);

    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    void Build();

    GAutoSprite mPanel;
    std::unique_ptr<TextBox> mHeading;
    std::unique_ptr<TextBox> mHelp;
    std::unique_ptr<ListBox> mSounds;
    std::unique_ptr<SingleLineEditBox> mNote;
    std::unique_ptr<Button> mClose;
    std::unique_ptr<CyclerControl> mLamp;
};
