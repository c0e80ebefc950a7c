#pragma once
// The insert-disc screen: the disc manager's prompter while the game runs. The game stands
// still in the manager's wait, so the screen is grabbed once, the "insert disc" picture with
// the wanted disc's number is drawn over it, and the grab is put back when the wait ends. While
// the wait may not be abandoned, closing the window is swallowed.
#include "engine/display/screen_grabber.h"
#include "engine/storage/disc_mgr.h"

#include <string>

class InsertDiscScreen : public GDiscPrompter, public ScreenGrabber {
public:
    static constexpr int kDiscCount = 3;
    static constexpr const char* kSpritePrefix = "insert_cd";
    static constexpr const char* kFontName = "f_insert_cd";

    explicit InsertDiscScreen(GGrabHost* host = nullptr);
    ~InsertDiscScreen() override;

    // The disc manager's operations: the first flag bit allows quitting during the wait; hiding
    // and showing surround a rebuild of the display.
    void SetFlags(int flags) override;
    void Hide() override { ReleaseResources(); }
    void Show() override { RestoreResources(); }
    void ShowPrompt(int disc, const char* description) override { ShowDisc(disc, description); }
    void BeginPrompt() override { Begin(); }
    void EndPrompt() override { End(); }
    void SignalWrongDisc(bool show) override { ShowPicture(show); }

    void SetQuitAllowed(bool allowed) { mQuitAllowed = allowed; }
    void ReleaseResources();
    void RestoreResources();
    // Disc 1 to 3 gets its number over the picture; another number shows none and is logged.
    void ShowDisc(int disc, const char* text);
    void Begin();
    void End();
    void ShowPicture(bool show);
    void Grab() override;
    void Restore() override;

    // "insert_cd" followed by the disc number.
    static std::string SpriteName(int disc);
    bool IsQuitAllowed() const { return mQuitAllowed; }
    int GetDisc() const { return mDisc; }
    bool HasOverlay() const { return mDisc != 0; }

private:
    static bool FilterMessage(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                              plat::LPARAM lParam, void* context, plat::LRESULT* result);
    void LockDiscSprites(bool lock);

    bool mQuitAllowed = false;
    bool mDiscsLocked = false;
    int mDisc = 0;
};
