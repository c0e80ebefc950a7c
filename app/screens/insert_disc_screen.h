#pragma once
// The insert-disc screen: the disc manager's prompter while the game runs. It keeps what
// the screen shows (which disc, its description, whether the wrong disc is in) and the
// names of the sprites and font it shows them with; drawing them comes with the display
// code, so for now it draws nothing and the disc manager drives it exactly as it will then.
#include "engine/storage/disc_mgr.h"

#include <string>

class InsertDiscScreen : public GDiscPrompter {
public:
    static constexpr int kDiscCount = 3;
    static constexpr const char* kSpritePrefix = "insert_cd";
    static constexpr const char* kFontName = "f_insert_cd";

    void Hide() override;
    void Show() override;
    void ShowPrompt(int disc, const char* description) override;
    void BeginPrompt() override;
    void EndPrompt() override;
    void SignalWrongDisc(bool on) override;

    // "insert_cd" followed by the disc number.
    static std::string SpriteName(int disc);

    bool IsShown() const { return mShown; }
    bool IsPrompting() const { return mPrompting; }
    bool IsWrongDiscSignalled() const { return mWrongDisc; }
    int GetDisc() const { return mDisc; }
    const std::string& GetDescription() const { return mDescription; }
    // The sprite the prompt shows ("" while none is shown).
    const std::string& GetPromptSprite() const { return mPromptSprite; }
    int GetFlags() const { return mFlags; }

private:
    bool mShown = false;
    bool mPrompting = false;
    bool mWrongDisc = false;
    int mDisc = 0;
    std::string mDescription;
    std::string mPromptSprite;
};
