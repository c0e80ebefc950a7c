/*
 * Runs the start screen: its buttons, its music and the movies around it. Work arrives on two
 * paths: OnLayerMessage1032 acts when the layer comes to the top, judging by the layer that was
 * there before and by mMode, while Notify takes the button codes and the end-of-movie codes. A
 * movie covers this layer, so its end is seen on both paths. mMode therefore has to be set before
 * PlayMovie, or the return could not tell which movie has ended. The pointer stays hidden for as
 * long as mHider holds an object.
 */
#include "app/screens/title_layer.h"

#include "app/screens/movie_layer.h"
#include "app/screens/screen_layout.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/world_roots.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/sound/sound_track_mgr.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/static_config.h"

namespace {
GRuntimeClass* const kTitleLayerBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
constexpr const char* kClick = "ZelButn-1";
// The last value of each inner row is the code Notify gets for that button. The row runs in steps
// of 99: x is 229, 328, 427, 526.
const ScreenButton kButtons[] = {
    {{GPoint(229, 427), "title_intro_u", "title_intro_d", "title_intro_h", "title_intro_x", kClick,
      nullptr, 'I', false, true, TitleLayer::kIntro},
     false,
     false},
    {{GPoint(328, 427), "title_play_u", "title_play_d", "title_play_h", "title_play_x", kClick,
      nullptr, 'P', true, true, TitleLayer::kPlay},
     true,
     false},
    {{GPoint(427, 427), "title_restore_u", "title_restore_d", "title_restore_h", "title_restore_x",
      kClick, nullptr, 'R', false, true, TitleLayer::kRestore},
     false,
     false},
    {{GPoint(526, 427), "title_quit_u", "title_quit_d", "title_quit_h", "title_quit_x", kClick,
      nullptr, 'Q', true, true, TitleLayer::kQuit},
     false,
     false},
};
// Matched to kButtons by index: row 2, kRestore, gets "titlerestore". A row added or moved there
// needs the same change here, or the constructor's loop would hand out a wrong tip or read past
// the end.
constexpr const char* kTips[] = {"titleintro", "titleplay", "titlerestore", "titlequit"};
void* Make() {
    return new TitleLayer(BroadcastTarget::LoadPath{});
}
} // namespace

GRuntimeClass TitleLayer::sRuntimeClass("TitleLayer", 3, sizeof(TitleLayer),
                                        GRuntimeClass::kDefaultOrder + 10, &Make,
                                        &TitleLayer::PersistMembers, nullptr, 2, kTitleLayerBases,
                                        &DeleteInstance<TitleLayer>);

TitleLayer::TitleLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    mpButtons = AddScreenButtons(*this, this, kButtons);
    for (std::size_t i = 0; i < mpButtons.size(); ++i)
        mpButtons[i]->SetToolTipId(kTips[i]);
    // Has to follow AddScreenButtons, because it places the buttons held in mpButtons.
    FitToScreen();
    Show(true);
}

// The loading path makes no buttons and shows nothing; PersistMembers fills the members and then
// fits the layer to the screen.
TitleLayer::TitleLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

TitleLayer::~TitleLayer() {
    mHider.reset();
    DeleteButtons(*this, mpButtons);
    // Covers a layer destroyed while still on top, whose lock OnLayerMessage1033 has not released.
    if (mLocked)
        if (Ventrix* engine = GetEngine())
            engine->UnlockSprite(mSprite);
    sRuntimeClass.RemoveInstance(this);
}

void TitleLayer::FitToScreen() {
    FitPictureToScreen(*this, kPicture);
    PlaceButtonsOnScreen(*this, mpButtons, kButtons);
}

void TitleLayer::PlayMovie(const char* name, int code) {
    LayerMgr* layers = GetLayerMgr();
    auto* movies = layers != nullptr
                       ? dynamic_cast<MovieLayer*>(layers->GetLayer(kLayerMovie, true))
                       : nullptr;
    const GNotification done(this, code);
    // Without a movie layer the end code is sent at once, so what waits for it in Notify, such as
    // releasing the pointer, still happens.
    if (movies == nullptr) {
        GNotification(done).Send();
        return;
    }
    movies->PlayMovie(name, &done, true, true, false);
}

void TitleLayer::ContinueTheme() {
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    if (tracks == nullptr)
        return;
    // The music goes on where it was held; only a track that is not running starts again.
    if (tracks->FindRunningTrack(kTheme) != nullptr)
        tracks->ResumeTrack(kTheme);
    else
        tracks->PlaySoundTrack(kTheme, true);
}

// On a first show previous is null, so mMode becomes kLogo and the logo plays. When the movie
// layer gives way this runs again with kLayerMovie as the previous type, starts the theme and sets
// mMode back to kIdle.
void TitleLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    GameEngine* game = GetGameEngine();
    App* app = GetApp();
    if (game != nullptr)
        game->FlushInputMessages();
    if (app != nullptr && app->mStaticConfig != nullptr && game != nullptr) {
        std::uint32_t cookie = 0;
        app->mStaticConfig->SelectSectionUnlessCached(cookie, "Vodor");
        game->RequestFullRedraws(
            app->mStaticConfig->GetIntCached(cookie, "Title Inc Render Skip", 0));
    }
    FitToScreen();
    // mLocked limits this to one lock per stay on top, matched by one unlock in OnLayerMessage1033
    // or the destructor.
    if (!mLocked && mSprite != 0)
        if (Ventrix* engine = GetEngine()) {
            engine->LockSprite(mSprite);
            mLocked = true;
        }
    LayerMgr* layers = GetLayerMgr();
    const int previousType =
        layers != nullptr ? layers->GetLayerType(dynamic_cast<Layer*>(previous)) : -1;
    if (previous == nullptr || previousType == -1) {
        mMode = kLogo;
        if (!mHider)
            mHider = std::make_unique<HideCursor>();
        PlayMovie(kLogoMovie, kLogoOver);
        return;
    }
    if (previousType == kLayerMovie) {
        // From kBeforeIntro the intro follows directly, and its end comes back here as
        // kChainedIntro and starts a new game. Returning before mHider is reset keeps the pointer
        // hidden between the two movies.
        if (mMode == kBeforeIntro) {
            mMode = kChainedIntro;
            PlayMovie(kIntroMovie, kIntroOver);
            return;
        }
        mHider.reset();
        if (mMode == kChainedIntro) {
            BusyScope busy;
            if (game != nullptr && game->IsGameReady())
                if (StageMgr* stages = GetStageMgr())
                    stages->StartNewGame(GNotification());
        } else if (mMode == kLogo) {
            // After the logo the theme is started afresh; after an intro begun from the button it
            // was faded out by OnLayerMessage1033, so ContinueTheme picks it up.
            if (SoundTrackMgr* tracks = GetSoundTrackMgr())
                tracks->PlaySoundTrack(kTheme, true);
        } else {
            ContinueTheme();
        }
        mMode = kIdle;
        return;
    }
    if (previousType == kLayerScene) {
        if (game != nullptr && game->IsGameReady())
            if (SoundTrackMgr* tracks = GetSoundTrackMgr()) {
                // Back from a scene, whatever tracks are still running are stopped first, so the
                // theme does not play over them.
                tracks->StopAllSoundTracks();
                tracks->PlaySoundTrack(kTheme, true);
            }
        return;
    }
    ContinueTheme();
}

void TitleLayer::OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) {
    Layer::OnLayerMessage1033(oldTop, newTop);
    if (mLocked)
        if (Ventrix* engine = GetEngine())
            engine->UnlockSprite(mSprite);
    // Cleared even when there is no engine, so the destructor does not try to unlock again.
    mLocked = false;
    LayerMgr* layers = GetLayerMgr();
    SoundTrackMgr* tracks = GetSoundTrackMgr();
    if (layers != nullptr && newTop != this &&
        layers->GetLayerType(dynamic_cast<Layer*>(newTop)) == kLayerScene) {
        // A scene needs its pointer back. Under a movie the hider is left alone, which is what
        // keeps the pointer away while it plays.
        mHider.reset();
        if (tracks != nullptr)
            tracks->StopSoundTrack(kTheme, GAutoNotification());
    } else if (tracks != nullptr) {
        // Held, not stopped: the music goes on from here when the title is back on top.
        tracks->FadeOutTrack(kTheme);
    }
}

void TitleLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    FitToScreen();
}

void TitleLayer::Draw(std::uint32_t target, const GRegion* clip) {
    // In kBeforeIntro a plain fill replaces the picture and buttons, so the title does not flash
    // up before the intro.
    if (mMode != kBeforeIntro) {
        Layer::Draw(target, clip);
        return;
    }
    if (Ventrix* engine = GetEngine())
        engine->FillSprite(target, 0, &mRect, 1.0f);
}

void TitleLayer::Notify(int code) {
    switch (code) {
    case kIntro:
        if (GameEngine* game = GetGameEngine())
            game->SetCurrentDisc(1, false);
        mMode = kIntroFromButton;
        if (!mHider)
            mHider = std::make_unique<HideCursor>();
        PlayMovie(kIntroMovie, kIntroOver);
        break;
    case kPlay:
        if (GameEngine* game = GetGameEngine())
            game->UpdateDisplay(game->GetGameTime(), false, true);
        if (SoundTrackMgr* tracks = GetSoundTrackMgr())
            tracks->StopSoundTrack(kTheme, GAutoNotification());
        if (StageMgr* stages = GetStageMgr())
            stages->StartNewGame(GNotification());
        break;
    case kQuit:
        if (App* app = GetApp())
            app->Quit(true, false);
        break;
    case kLogoOver:
        // Another movie follows in this mode, so the pointer stays hidden; otherwise the end of
        // the logo is handled like the end of the intro.
        if (mMode == kBeforeIntro)
            break;
        [[fallthrough]];
    case kIntroOver:
        mHider.reset();
        break;
    default:
        break;
    }
}

bool TitleLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<TitleLayer*>(object);
    // The hider is stored as a yes or no, and a new HideCursor is made on loading. mLocked is not
    // stored; a loaded layer takes its lock at the next OnLayerMessage1032.
    bool hidden = layer->mHider != nullptr;
    bool ok = PersistInt(s, "mMode", layer->mMode, kIdle);
    ok = PersistBool(s, "mHider", hidden, false) && ok;
    ok = PersistSequence(s, "mpButtons", layer->mpButtons) && ok;
    if (!s.IsSaving()) {
        if (hidden && !layer->mHider)
            layer->mHider = std::make_unique<HideCursor>();
        layer->FitToScreen();
    }
    return ok;
}
