/*
 * Covers the screen with a request for a numbered disc. Construction loads the background and font
 * and locks the disc sprites; Begin grabs the screen, ShowDisc picks the number laid over the
 * picture, ShowPicture redraws, and End gives the screen back. While the screen is grabbed, a
 * window hook filters close and quit messages.
 */
#include "app/screens/insert_disc_screen.h"

#include "engine/core/report_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/file_mgr.h"
#include "platform/os/message_queue.h"

namespace {
// Where each disc's number lies inside the picture.
constexpr GPoint kOverlayAt[InsertDiscScreen::kDiscCount] = {{380, 115}, {370, 115}, {375, 115}};
} // namespace

InsertDiscScreen::InsertDiscScreen(GGrabHost* host) : ScreenGrabber(host) {
    RestoreResources();
}

InsertDiscScreen::~InsertDiscScreen() {
    // The hook holds a pointer to this object, so it must be gone before the object is.
    Restore();
    LockDiscSprites(false);
}

std::string InsertDiscScreen::SpriteName(int disc) {
    // Disc 2 is the prefix followed by "2"; the bare prefix names the background.
    return std::string(kSpritePrefix) + std::to_string(disc);
}

void InsertDiscScreen::SetFlags(int flags) {
    GDiscPrompter::SetFlags(flags);
    // Only the lowest bit counts: flags of 5 allow quitting, 4 does not.
    SetQuitAllowed((flags & 1) != 0);
}

void InsertDiscScreen::LockDiscSprites(bool lock) {
    Ventrix* engine = GetEngine();
    // mDiscsLocked keeps locks and unlocks paired: a repeated call does nothing. Without an engine
    // the flag stays unchanged, so a later call can still do the work.
    if (engine == nullptr || lock == mDiscsLocked)
        return;
    mDiscsLocked = lock;
    for (int disc = 1; disc <= kDiscCount; ++disc) {
        const std::uint32_t sprite = engine->TryLoadSprite(SpriteName(disc).c_str(), 0);
        if (sprite != 0) {
            if (lock)
                engine->LockSprite(sprite);
            else
                engine->UnlockSprite(sprite);
        }
    }
}

void InsertDiscScreen::RestoreResources() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return;
    SetBackground(engine->TryLoadSprite(kSpritePrefix, 0));
    FontMgr* fonts = GetFontMgr();
    const std::string fontFile = std::string(kFontName) + ".fon";
    SetFont(fonts != nullptr && gFileMgr != nullptr && gFileMgr->Exists(fontFile.c_str())
                ? fonts->GetFont(kFontName)
                : nullptr);
    LockDiscSprites(true);
}

void InsertDiscScreen::ReleaseResources() {
    SetBackground(0);
    SetFont(nullptr);
    // The overlay is dropped before its sprite is unlocked. An mDisc of 0 means that no disc is
    // asked for.
    SetOverlay(0, GPoint(0, 0));
    mDisc = 0;
    LockDiscSprites(false);
}

void InsertDiscScreen::ShowDisc(int disc, const char*) {
    Ventrix* engine = GetEngine();
    // Must come before kOverlayAt is indexed: disc 3 uses entry 2, at (375, 115), and disc 0 would
    // use entry -1.
    if (disc < 1 || disc > kDiscCount) {
        // Only discs 1 to 3 have a number to show.
        Report(kStreamSeriousError, 0, "Insert-disc screen: no picture for disc %d", disc);
        SetOverlay(0, GPoint(0, 0));
        mDisc = 0;
        return;
    }
    mDisc = disc;
    SetOverlay(engine != nullptr ? engine->TryLoadSprite(SpriteName(disc).c_str(), 0) : 0,
               kOverlayAt[disc - 1]);
}

void InsertDiscScreen::Begin() {
    Grab();
}

void InsertDiscScreen::End() {
    Restore();
    SetOverlay(0, GPoint(0, 0));
    mDisc = 0;
}

void InsertDiscScreen::ShowPicture(bool show) {
    // Without a grab there is no picture on the screen to redraw.
    if (IsGrabbed())
        Redraw(show);
}

void InsertDiscScreen::Grab() {
    // A second grab would add the hook twice, while Restore removes it once.
    if (IsGrabbed())
        return;
    ScreenGrabber::Grab();
    // Asked again because the base class's Grab may not have succeeded; the hook goes in only with
    // a real grab.
    if (Ventrix* engine = GetEngine(); engine != nullptr && IsGrabbed())
        engine->AddWindowHook(&InsertDiscScreen::FilterMessage, this, true, 1);
}

void InsertDiscScreen::Restore() {
    // Read before the base class's Restore ends the grab, or the hook would never be removed.
    const bool grabbed = IsGrabbed();
    ScreenGrabber::Restore();
    if (Ventrix* engine = GetEngine(); engine != nullptr && grabbed)
        engine->RemoveWindowHook(&InsertDiscScreen::FilterMessage, this);
}

bool InsertDiscScreen::FilterMessage(plat::HWND, plat::UINT message, plat::WPARAM, plat::LPARAM,
                                     void* context, plat::LRESULT* result) {
    const auto* screen = static_cast<const InsertDiscScreen*>(context);
    // The result is zeroed for every message, including those for which this returns false.
    if (result != nullptr)
        *result = 0;
    return (message == plat::WM_CLOSE || message == plat::WM_QUIT) && !screen->mQuitAllowed;
}
