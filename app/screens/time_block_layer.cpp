/*
 * Carries the game from one time block to the next: the end movie of the block being left, a card
 * for the new one, its begin movie, then the caller's callback. Show starts the chain and Notify
 * moves it on as each movie, timer or button reports its code. A movie that can't be played
 * reports at once, so the chain doesn't stop. mShowTimeblock tells whether the card is up;
 * mEnterTime is the block being left and mExitTime the one whose card is shown. The card's picture
 * is loaded when needed and dropped when the layer is covered or a load starts.
 */
#include "app/screens/time_block_layer.h"

#include "app/actors/time_blocks.h"
#include "app/screens/movie_layer.h"
#include "app/screens/screen_layout.h"
#include "app/ui/color_control.h"
#include "app/ui/cycler_control.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/ui_paint.h"
#include "app/world/game/app.h"
#include "app/world/stage/stage_mgr.h"
#include "engine/core/callback.h"
#include "engine/core/sound_services.h"
#include "engine/core/timer.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <string>

namespace {
GRuntimeClass* const kTimeBlockLayerBases[] = {&Layer::sRuntimeClass,
                                               &GNotifyTarget::sRuntimeClass};
constexpr const char* kClick = "ZelButn-1";
// The card is drawn for the design screen; the layer takes its size until the card is there.
const GRect kCardRect(0, 0, 640, 480);
// The continue button sends kCardOver, the same code as the card timer, so both end the card
// through one path in Notify.
const ScreenButton kButtons[] = {
    {{GPoint(89, 435), "tb_cont_u", "tb_cont_d", "tb_cont_h", "tb_cont_x", kClick, nullptr, 'C',
      true, false, TimeBlockLayer::kCardOver},
     false,
     true},
    {{GPoint(175, 435), "tb_save_u", "tb_save_d", "tb_save_h", "tb_save_x", kClick, nullptr, 'S',
      true, false, TimeBlockLayer::kSave},
     true,
     false},
};
// What the buttons tell the pointer, in the table's order.
constexpr const char* kTips[] = {"tb_timeBlockContinue", "tb_timeBlockSave"};
constexpr int kFadeEndStop = 1;

// Makes the bare object for a load; PersistMembers then supplies the controls, so MakeControls
// must not run here as well.
void* Make() {
    return new TimeBlockLayer(BroadcastTarget::LoadPath{});
}

std::string CardSprite(int timeBlock) {
    return std::string("tbt") + GetTimeBlockCode(timeBlock);
}
} // namespace

GRuntimeClass TimeBlockLayer::sRuntimeClass("TimeBlockLayer", 9, sizeof(TimeBlockLayer),
                                            GRuntimeClass::kDefaultOrder + 10, &Make,
                                            &TimeBlockLayer::PersistMembers, nullptr, 2,
                                            kTimeBlockLayerBases, &DeleteInstance<TimeBlockLayer>);

TimeBlockLayer::TimeBlockLayer() : Layer(kCardRect) {
    sRuntimeClass.AddInstance(this);
    MakeControls();
    CenterIn(GetScreenRect());
    Show(true);
}

TimeBlockLayer::TimeBlockLayer(BroadcastTarget::LoadPath path)
    : Layer(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

// The timer goes first because its notification points at this layer. A callback still waiting is
// deleted without being run. The borders were never added as children, so they are deleted without
// RemoveChild, unlike the card.
TimeBlockLayer::~TimeBlockLayer() {
    delete mTimer;
    mTimer = nullptr;
    delete mCallback;
    mCallback = nullptr;
    DeleteButtons(*this, mpButtons);
    if (mCard != nullptr) {
        RemoveChild(mCard);
        delete mCard;
        mCard = nullptr;
    }
    for (ColorControl*& border : mBorders) {
        delete border;
        border = nullptr;
    }
    DropSprite();
    sRuntimeClass.RemoveInstance(this);
}

void TimeBlockLayer::MakeControls() {
    mpButtons = AddScreenButtons(*this, this, kButtons);
    for (std::size_t i = 0; i < mpButtons.size() && i < std::size(kTips); ++i)
        mpButtons[i]->SetToolTipId(kTips[i]);
    mCard = new CyclerControl();
    mCard->Show(false);
    AddChild(mCard, true);
    // The strips around the card on a screen larger than it; they are not part of the layer's
    // rectangle, so they are drawn by the layer itself.
    for (ColorControl*& border : mBorders) {
        border = new ColorControl(GRect(0, 0, 0, 0), 0, 1.0f);
        border->Show(false);
    }
}

// Where the animated part sits, measured from the layer's top-left corner: for block 3 and a layer
// at (80, 60) it is placed at (88, 414).
GPoint TimeBlockLayer::CardSequenceOffset(int timeBlock) {
    switch (timeBlock) {
    case 3:
        return GPoint(8, 354);
    case 8:
    case 10:
        return GPoint(14, 346);
    case 14:
        return GPoint(13, 347);
    default:
        return GPoint(14, 347);
    }
}

// An empty name means there is no movie, as for block 0 and below or when neither file exists.
// Phase 0 looks for the "End" movie and any other phase for the "Begin" movie; .bik is preferred
// to .avi.
std::string TimeBlockLayer::FindMovie(int timeBlock, int phase) {
    if (timeBlock <= 0 || !IsValidTimeBlock(timeBlock) || gFileMgr == nullptr)
        return {};
    const std::string stem =
        std::string(GetTimeBlockCode(timeBlock)) + (phase == 0 ? "End" : "Begin");
    for (const char* extension : {".bik", ".avi"}) {
        const std::string name = stem + extension;
        if (gFileMgr->Exists(name.c_str()))
            return name;
    }
    return {};
}

// mCallback is cleared before Run, so a callback that calls Show again can store a new one without
// it being lost or deleted here. With run false the callback is only deleted.
void TimeBlockLayer::SignalCallback(bool run) {
    std::unique_ptr<Callback> held(mCallback);
    mCallback = nullptr;
    if (held && run)
        held->Run();
}

void TimeBlockLayer::Show(std::unique_ptr<Callback> callback, int enterTime, int exitTime,
                          bool buttons) {
    // A change asked for while another still shows: the earlier one is carried out first, so
    // its waiter is never left hanging.
    SignalCallback(true);
    // Keeps the earlier card's time from ending the new one.
    if (mTimer != nullptr)
        mTimer->Stop();
    // The layer owns the callback from here on; SignalCallback or the destructor deletes it.
    mCallback = callback.release();
    mEnterTime = enterTime;
    mExitTime = exitTime;
    mButtons = buttons;
    for (Button* button : mpButtons)
        button->Show(buttons);
    // A card still up gives back its picture here. LoadCardSprite does nothing while a picture is
    // set, so the old one would otherwise stay.
    ShowCard(false);
    // The card is prepared before the end movie starts, so it is ready when that movie is over.
    SetupCard();
    if (!IsInStack())
        Push(2);
    PlayMovie(0);
}

// The phase is also the code sent when the movie ends, so kEndMovieOver must be 0 and
// kBeginMovieOver 1 for Notify to carry the chain on. Phase 0 plays for the block being left,
// phase 1 for the new one.
void TimeBlockLayer::PlayMovie(int phase) {
    const GNotification done(this, phase);
    const std::string name = FindMovie(phase == 0 ? mEnterTime : mExitTime, phase);
    LayerMgr* layers = GetLayerMgr();
    auto* movies = layers != nullptr && !name.empty()
                       ? dynamic_cast<MovieLayer*>(layers->GetLayer(kLayerMovie, true))
                       : nullptr;
    // With no layer manager, no movie file or no movie layer, the end is reported from here;
    // otherwise the chain would stop and the callback would never run.
    if (movies == nullptr) {
        GNotification(done).Send();
        return;
    }
    movies->PlayMovie(name.c_str(), &done, true, true, false);
}

// Does nothing when a picture is already set, so it may be called again at any point. The lock is
// noted in mLocked, which DropSprite hands on when the picture is given up.
void TimeBlockLayer::LoadCardSprite() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mExitTime <= 0 || mSprite != 0)
        return;
    const std::uint32_t sprite = engine->TryLoadSprite(CardSprite(mExitTime).c_str(), 0);
    if (sprite == 0)
        return;
    SetSprite(GPoint(mRect.left, mRect.top), sprite);
    engine->LockSprite(sprite);
    mLocked = true;
}

void TimeBlockLayer::DropSprite() {
    DropLayerPicture(*this, mLocked);
}

// Loads the picture and, if the block has a readable sequence file, sets its animation looping at
// the block's offset. Block 0 gets neither.
void TimeBlockLayer::SetupCard() {
    LoadCardSprite();
    if (mCard != nullptr) {
        const std::string name = std::string("d") + GetTimeBlockCode(mExitTime) + ".seq";
        ConfigFile description(name.c_str());
        if (mExitTime > 0 && description.Parse(true)) {
            description.SetSection("");
            if (const std::unique_ptr<AnimSequence> sequence = AnimSequence::Create(description)) {
                sequence->Preload();
                mCard->SetSequence(*sequence);
                const GPoint offset = CardSequenceOffset(mExitTime);
                mCard->SetPosition(GPoint(mRect.left + offset.x, mRect.top + offset.y));
                mCard->SizeToFrame();
                mCard->Loop();
            }
        }
        mCard->Show(true);
    }
    // The picture may have given the layer another size, so it is centred again.
    CenterIn(GetScreenRect());
}

void TimeBlockLayer::ShowCard(bool show) {
    // Acts only on a change of state. PersistMembers has to clear the flag before calling this, or
    // the call would do nothing.
    if (show == mShowTimeblock)
        return;
    mShowTimeblock = show;
    // The borders need no hiding, since Draw leaves them out while the flag is off.
    if (!show) {
        DropSprite();
        AutoInvalidate();
        return;
    }
    LoadCardSprite();
    const GRect screen = GetScreenRect();
    const bool larger = screen.right - screen.left > 640 || screen.bottom - screen.top > 480;
    // The side strips are as tall as the card, and the top and bottom ones span the screen and
    // take the corners. On an 800 by 600 screen the card lies at (80, 60, 720, 540), so the left
    // strip is (0, 60, 80, 540) and the top one (0, 0, 800, 60). On a 640 by 480 screen the strips
    // stay hidden.
    const GRect strips[4] = {GRect(screen.left, mRect.top, mRect.left, mRect.bottom),
                             GRect(mRect.right, mRect.top, screen.right, mRect.bottom),
                             GRect(screen.left, screen.top, screen.right, mRect.top),
                             GRect(screen.left, mRect.bottom, screen.right, screen.bottom)};
    for (int i = 0; i < 4; ++i)
        if (mBorders[i] != nullptr) {
            mBorders[i]->SetRect(strips[i]);
            mBorders[i]->Show(larger);
        }
    AutoInvalidate();
}

// One timer is made on first use and kept for later cards. It fires once, with kCardOver.
void TimeBlockLayer::StartCardTimer() {
    if (mTimer == nullptr) {
        mTimer = new Timer();
        mTimer->SetParent(this);
    }
    mTimer->mPeriod = kCardMs;
    mTimer->mAutoRestart = false;
    mTimer->mNotify = GNotification(this, kCardOver);
    // Stopped first so that a timer still running begins a full new period.
    mTimer->Stop();
    mTimer->Start();
}

// Takes the three steps in order: the end movie leads to the card, the card to the begin movie,
// and that to the callback. Other codes are ignored.
void TimeBlockLayer::Notify(int code) {
    Ventrix* engine = GetEngine();
    switch (code) {
    case kEndMovieOver:
        ShowCard(true);
        // The sound's number is kept so that kCardOver can fade it.
        if (engine != nullptr && engine->m_SoundMgr)
            mTimeBlockSound = engine->m_SoundMgr->PlaySound(kSoundAmbient, kClockSound, 100.0f,
                                                            false, 10, nullptr);
        // With buttons the card waits for the player; without them only the timer can end it.
        if (!mButtons)
            StartCardTimer();
        break;
    case kCardOver:
        // The card ends once, whether by its time or by the continue button.
        if (!mShowTimeblock)
            break;
        // When the button ended the card, the timer may still be running.
        if (mTimer != nullptr)
            mTimer->Stop();
        if (engine != nullptr && engine->m_SoundMgr && mTimeBlockSound != 0)
            engine->m_SoundMgr->FadeSound(mTimeBlockSound, 0.0f, kClockFadeMs, kFadeEndStop,
                                          nullptr);
        mTimeBlockSound = 0;
        // The disc for the new block is set before PlayMovie looks for that block's movie.
        StageMgr::SetDiscForTimeBlock(mExitTime);
        // Clears mShowTimeblock, so a second kCardOver stops at the test above and the begin movie
        // isn't started twice.
        ShowCard(false);
        PlayMovie(1);
        break;
    case kBeginMovieOver:
        // Runs before the stack is looked at, because the callback may itself put another layer on
        // top.
        SignalCallback(true);
        // A new game's change opens the game view over the screen rather than popping down to
        // it: the screen then leaves the stack from beneath, or it would stay there unseen.
        if (IsTopLayer()) {
            if (LayerMgr* layers = GetLayerMgr())
                layers->CloseLayer(kLayerTimeBlock);
        } else if (IsInStack()) {
            if (InterfaceMgr* mgr = GetInterfaceMgr())
                mgr->RemoveLayer(this);
        }
        break;
    default:
        break;
    }
}

// Brings back the picture that OnLayerMessage1033 dropped, provided a change has been set up;
// mExitTime is 0 before that.
void TimeBlockLayer::OnLayerMessage1032(ParentControl* previous, ParentControl* top) {
    Layer::OnLayerMessage1032(previous, top);
    if (mExitTime != 0 && mSprite == 0)
        LoadCardSprite();
}

// The picture isn't held while another layer is in front; mShowTimeblock stays as it was, so the
// card can come back.
void TimeBlockLayer::OnLayerMessage1033(ParentControl* oldTop, ParentControl* newTop) {
    Layer::OnLayerMessage1033(oldTop, newTop);
    DropSprite();
}

void TimeBlockLayer::OnMessage(int id) {
    Layer::OnMessage(id);
    if (id == kMsgLoadStarting)
        DropSprite();
}

void TimeBlockLayer::Draw(std::uint32_t target, const GRegion* clip) {
    if (!mVisible)
        return;
    // While the card is down, as before and between the movies, only the layer's own rectangle is
    // filled with colour 0. With the card up, the borders are drawn here because Layer::Draw
    // doesn't know them.
    if (mShowTimeblock) {
        Layer::Draw(target, clip);
        for (ColorControl* border : mBorders)
            if (border != nullptr)
                border->Draw(target, clip);
        return;
    }
    for (const GRect& r : ClipRects(clip, mRect))
        FillColor(target, 0, r, 1.0f);
}

// Saves and loads by the same calls, each made before "&& ok" so that one failure doesn't skip the
// later fields. The borders are stored under the names mBorder0 to mBorder3.
bool TimeBlockLayer::PersistMembers(void* object, GPersistState& s, int) {
    auto* layer = static_cast<TimeBlockLayer*>(object);
    bool ok = PersistBool(s, "mShowTimeblock", layer->mShowTimeblock, false);
    ok = PersistBool(s, "mButtons", layer->mButtons, false) && ok;
    ok = s.PersistTimeBlock("mEnterTime", layer->mEnterTime, 0) && ok;
    ok = s.PersistTimeBlock("mExitTime", layer->mExitTime, 0) && ok;
    ok = PersistPointer(s, "mCallback", layer->mCallback) && ok;
    ok = PersistInt(s, "mTimeBlockSound", layer->mTimeBlockSound, 0) && ok;
    // The controls are the layer's children and travel with it; the layer finds them again.
    ok = PersistSequence(s, "mpButtons", layer->mpButtons) && ok;
    ok = PersistPointer(s, "mCard", layer->mCard) && ok;
    ok = PersistPointer(s, "mTimer", layer->mTimer) && ok;
    for (int i = 0; i < 4; ++i)
        ok = PersistPointer(s, ("mBorder" + std::to_string(i)).c_str(), layer->mBorders[i]) && ok;
    if (!s.IsSaving()) {
        // The clock did not travel; a card that waits for its time without a running timer
        // starts its four seconds again rather than staying forever.
        layer->mTimeBlockSound = 0;
        if (layer->mShowTimeblock) {
            // Cleared so that ShowCard sees a change; it then loads the picture again and lays the
            // borders out for the present screen.
            layer->mShowTimeblock = false;
            layer->ShowCard(true);
            if (!layer->mButtons && (layer->mTimer == nullptr || !layer->mTimer->mRunning))
                layer->StartCardTimer();
        }
    }
    return ok;
}
