#pragma once
// The captions on screen: at most three, the newest at the bottom of the screen, each in the
// colour of its speaker as "fontcolor.txt" gives it, optionally over a shaded band. One for
// the whole game; every layer that shows captions has it among its children. It lives as long
// as the layer manager and is a core object of saves: the layers' saved lists name this one
// manager, and a load gives it the saved captions in place of its own.
#include "app/screens/caption.h"
#include "app/screens/caption_colors.h"
#include "app/ui/color_control.h"
#include "engine/core/parent_control.h"
#include "engine/storage/config_file.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class GPersistState;
class Registry;

class CaptionMgr : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr std::size_t kMaxShown = 3;
    // The colour file and its section; the key of every noun it does not list.
    static constexpr const char* kColorFile = "fontcolor.txt";
    static constexpr const char* kColorSection = "FONTCOLORS";
    static constexpr const char* kNotListed = "NOTLISTED";

    // The time a loaded caption without a timer still shows: the line or script that would
    // have removed it did not come back with the load.
    static constexpr int kLoadedTimeout = 1000;

    CaptionMgr();
    explicit CaptionMgr(LoadPath path);
    ~CaptionMgr() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The handle of the new caption, 0 when nothing was shown.
    int AddCaptionForNoun(const std::string& text, int noun);
    int AddCaption(const std::string& text, const std::string& color);
    // A handle that is not shown changes nothing.
    void RemoveCaption(int handle);
    void ClearCaptions();
    // A one-shot timeout (Timer::Clock) that removes the caption.
    void SetCaptionTimeout(int handle, int ms, int timeBase);
    void PreloadFontForNoun(int noun);
    // The colour the file gives the name (else that of every unlisted noun), in lower case.
    std::string GetColorForName(const std::string& name) const;
    // The font of a caption colour, or null for a name that is no colour.
    Font* GetColorFont(const std::string& color);
    // Reads the "Captions" setting again: when forced, or when the sound's state has changed.
    void UpdateEnabled(bool force);
    void UpdateBackground();
    // The settings the enabled flag is read from; null (the default) reads the game's.
    void SetSettings(Registry* settings) { mSettings = settings; }

    bool IsEnabled() const { return mEnabled; }
    Caption* FindCaption(int handle) const;
    // Newest first.
    const std::deque<std::unique_ptr<Caption>>& GetCaptions() const { return mCaptions; }
    ColorControl* GetBackground() { return &mBackground; }

    std::array<Font*, kCaptionColorCount> mColorFonts{};
    bool mbUseBackground = false;

private:
    void Init();
    // After a load: the saved captions replace the shown ones, each once, each with a timer.
    void AdoptLoadedCaptions(const std::vector<Caption*>& loaded, GPersistState& state);
    bool IsSkippingAction() const;

    std::deque<std::unique_ptr<Caption>> mCaptions;
    // Held inside the manager: a save holds it as a part of the manager and loads it in place.
    ColorControl mBackground{GRect(), 0, 1.0f};
    mutable ConfigFile mConfig{kColorFile};
    GPoint mBasePoint;
    bool mEnabled = true;
    bool mSoundGaveUp = false;
    Registry* mSettings = nullptr;
};

// The layer manager's caption manager, made on first use; null without a layer manager.
CaptionMgr* GetCaptionMgr();
