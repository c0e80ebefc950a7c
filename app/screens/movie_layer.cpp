#include "app/screens/movie_layer.h"

#include "app/anim/anim_base.h"
#include "app/screens/caption_mgr.h"
#include "app/ui/color_control.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/movie_message.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_state.h"
#include "app/world/game/ui_translator.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/display/hide_cursor.h"
#include "engine/display/movie.h"
#include "engine/render/anim_ops.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/registry.h"

#include <cctype>
#include <string>

namespace {
GRuntimeClass* const kMovieLayerBases[] = {&Layer::sRuntimeClass, &GNotifyTarget::sRuntimeClass};
// One message per run for the layer, apart from the movie controls'.
bool gReportedMissing = false;

// The character a bound key types: letters compare in either case.
bool IsCharOfKey(int character, int key) {
    if (key <= 0)
        return false;
    if (key >= 'A' && key <= 'Z')
        return std::toupper(character) == key;
    return character == key;
}

bool SceneIsCurrent() {
    return HasStage();
}

GameState* TheGameState() {
    App* app = GetApp();
    return app != nullptr ? app->mGameState : nullptr;
}

void* MakeMovieLayer() {
    return new MovieLayer(BroadcastTarget::LoadPath{});
}
// After the layer's own lists: a load mends the children the layer adds itself.
constexpr int kMovieLayerOrder = GRuntimeClass::kDefaultOrder + 10;
} // namespace

GRuntimeClass MovieLayer::sRuntimeClass("MovieLayer", 3, sizeof(MovieLayer), kMovieLayerOrder,
                                        &MakeMovieLayer, &MovieLayer::PersistMembers, nullptr, 2,
                                        kMovieLayerBases, &DeleteInstance<MovieLayer>);

MovieLayer::MovieLayer() : Layer(GetScreenRect()) {
    sRuntimeClass.AddInstance(this);
    Show(true);
}

MovieLayer::MovieLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

MovieLayer::~MovieLayer() {
    StopSubtitles();
    if (mpMovie != nullptr)
        mpMovie->Stop(false);
    mpMovie.reset();
    pMovieLock.reset();
    pHideCursor.reset();
    RemoveBars();
    sRuntimeClass.RemoveInstance(this);
}

void MovieLayer::PlayMovie(const char* name, const GNotification* notify, bool fullScreen,
                           bool closeWhenDone, bool reportErrors) {
    if (IsTopLayer())
        Pop();
    if (GameState* state = TheGameState(); state != nullptr && state->IsSkipping()) {
        if (notify != nullptr)
            GNotification(*notify).Send();
        return;
    }
    // A movie still held from before gives its caller back first.
    if (mpMovie != nullptr)
        CloseMovie();
    if (notify != nullptr)
        mExternalNotify = *notify;
    else
        mExternalNotify.Clear();
    mbFullScreen = fullScreen;
    mCloseWhenDone = closeWhenDone;
    const std::string movieName = name != nullptr ? name : "";
    mSubtitles = 0;
    Ventrix* engine = GetEngine();
    if (SceneIsCurrent() && engine != nullptr && gFileMgr != nullptr) {
        const std::string base = movieName.substr(0, movieName.find('.'));
        if (gFileMgr->Exists((base + ".yak").c_str()))
            mSubtitles = render::LoadAnimation(*engine, base.c_str(), AnimBase::kTypeYak, true);
    }
    mpMovie = OpenMovie(movieName.c_str());
    if (mpMovie == nullptr) {
        if (reportErrors)
            ReportMissingMovie(gReportedMissing, movieName.c_str());
        GNotification(this, kMovieDone).Send();
    } else if (auto* bink = dynamic_cast<GBinkMovie*>(mpMovie.get())) {
        GameEngine* game = GetGameEngine();
        Registry* settings = game != nullptr ? game->GetRegistry() : nullptr;
        bink->SetStretchMode(settings != nullptr ? settings->GetStretchState() : 0);
    }
    Fit();
    Push(0);
}

void MovieLayer::RemoveBars() {
    for (Control* bar : mpBackgrounds) {
        RemoveChild(bar);
        delete bar;
    }
    mpBackgrounds.clear();
}

void MovieLayer::Fit() {
    if (mpMovie == nullptr)
        return;
    const GRect screen = GetScreenRect();
    const GSize size = mpMovie->GetSize();
    if (mbFullScreen && (mpMovie->GetFlags() & GMovie::kStretched) != 0) {
        SetRect(screen);
    } else {
        SetSize(size);
        CenterIn(screen);
    }
    RemoveBars();
    // Whatever the movie leaves of the screen is black, however it falls short.
    if (mbFullScreen && mRect != screen) {
        const int W = screen.right, H = screen.bottom;
        const GRect bars[] = {
            GRect(0, 0, mRect.right, mRect.top), GRect(mRect.right, 0, W, mRect.bottom),
            GRect(mRect.left, mRect.bottom, W, H), GRect(0, mRect.top, mRect.left, H)};
        for (const GRect& r : bars) {
            if (!r.IsValid())
                continue;
            auto* bar = new ColorControl(r, 0, 1.0f);
            mpBackgrounds.push_back(bar);
            AddChild(bar);
            bar->Show(true);
        }
    }
    mpMovie->SetRect(mRect);
}

void MovieLayer::StartPlaying() {
    if (mpMovie != nullptr)
        mpMovie->Play(false, GNotification(this, kMovieDone));
}

void MovieLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    BusyScope busy;
    if (GameEngine* game = GetGameEngine())
        game->FlushInputMessages();
    if (mpMovie == nullptr)
        return;
    if (pMovieLock == nullptr)
        pMovieLock = std::make_unique<GameStateLock>(kPlayingMovieState);
    if (IsPaused()) {
        Resume();
        return;
    }
    CaptionMgr* captions = SceneIsCurrent() ? GetCaptionMgr() : nullptr;
    mAddedControls = captions != nullptr;
    if (captions != nullptr) {
        AddChild(captions, true);
        captions->ClearCaptions();
        if (mSubtitles != 0)
            if (Ventrix* engine = GetEngine())
                render::PlayAnimation(*engine, mSubtitles, false, nullptr);
    }
    StartPlaying();
}

void MovieLayer::StopSubtitles() {
    if (!mAddedControls)
        return;
    if (CaptionMgr* captions = GetCaptionMgr()) {
        RemoveChild(captions);
        captions->Deactivate();
        captions->ClearCaptions();
    }
    if (mSubtitles != 0)
        if (Ventrix* engine = GetEngine())
            render::StopAnimation(*engine, mSubtitles, 0xffff, false);
    mSubtitles = 0;
    mAddedControls = false;
}

void MovieLayer::OnLayerMessage1033(ParentControl*, ParentControl* newTop) {
    LayerMgr* layers = GetApp() != nullptr ? GetApp()->mLayerMgr : nullptr;
    const int type = layers != nullptr && newTop != nullptr
                         ? layers->GetLayerType(static_cast<Layer*>(newTop))
                         : -1;
    if (type == kLayerConfirmQuit || type == kLayerPause) {
        Pause();
        return;
    }
    StopSubtitles();
    CloseMovie();
}

void MovieLayer::Finish() {
    pMovieLock.reset();
    mExternalNotify.Send();
}

void MovieLayer::CloseMovie() {
    // A movie that never opened still gives its caller back.
    if (mpMovie != nullptr) {
        mpMovie->Stop(false);
        mpMovie.reset();
    }
    Finish();
    RemoveBars();
}

void MovieLayer::Notify(int code) {
    if (code != kMovieDone)
        return;
    if (mCloseWhenDone || mpMovie == nullptr)
        Pop();
    else
        Finish();
}

void MovieLayer::Pause() {
    if (mpMovie != nullptr)
        mpMovie->Pause();
}

void MovieLayer::Resume() {
    if (mpMovie != nullptr)
        mpMovie->Resume();
}

bool MovieLayer::IsPaused() const {
    return mpMovie != nullptr && (mpMovie->GetFlags() & GMovie::kPaused) != 0;
}

void MovieLayer::GetMoviePosition(std::uint32_t& position, float& part) const {
    position = 0;
    part = 0.0f;
    if (mpMovie == nullptr)
        return;
    std::uint32_t length = 0;
    mpMovie->GetTimes(position, length);
    part = length != 0 ? static_cast<float>(position) / static_cast<float>(length) : 0.0f;
}

void MovieLayer::HandleMessage(const RefHolder<UIMessage>& message) {
    Layer::HandleMessage(message);
    // A loaded game finds the movie it was saved with on top: it plays again. The load
    // broadcasts the message with data, so it is told by its number whatever its kind.
    if (message && message->mId == kMsgLoadFinished && IsTopLayer())
        StartPlaying();
}

void MovieLayer::OnActivate(int time) {
    Layer::OnActivate(time);
    if (mpMovie != nullptr) {
        pHideCursor.reset();
        // The pointer comes back where the player left it when the movie ends.
        pHideCursor = std::make_unique<HideCursor>(true);
    }
}

void MovieLayer::OnDeactivate(int time) {
    Layer::OnDeactivate(time);
    pHideCursor.reset();
}

void MovieLayer::OnUpdate(int time) {
    Layer::OnUpdate(time);
    if (mpMovie != nullptr && mpMovie->Update())
        Invalidate();
}

void MovieLayer::OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) {
    Layer::OnScreenChange(oldScreen, oldDesign, newDesign);
    Fit();
}

bool MovieLayer::OnChar(int character, int) {
    InterfaceMgr* ui = GetInterfaceMgr();
    const UITranslator* keys = ui != nullptr ? ui->GetUITranslator() : nullptr;
    if (keys == nullptr || !IsCharOfKey(character, keys->GetKey(UIKeyType_SkipMovie)))
        return false;
    // The skipped movie's last frame must not linger in either buffer: both go black, and
    // whatever the pop uncovers is drawn whole.
    if (GameEngine* game = GetGameEngine()) {
        game->ShowWaitScreen(false);
        game->RedrawAll();
    }
    Pop();
    return true;
}

void MovieLayer::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    if (mpMovie != nullptr)
        mpMovie->Draw(target);
    ParentControl::Draw(target, clip);
}
