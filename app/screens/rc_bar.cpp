// The right-click bar: its buttons by owning layer and place, its answers to the game's state
// changes, its sub-bars and its drag.
#include "app/screens/rc_bar.h"

#include "app/actors/time_blocks.h"
#include "app/screens/rc_bar_game.h"
#include "app/screens/rc_bar_popper.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/mouse_trap.h"
#include "app/ui/ui_seams.h"
#include "engine/core/save_ghosts.h"
#include "engine/core/string_utils.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// The story's places where the radio stands in for the hint.
constexpr int kFirstRadioLocation = 66;
constexpr int kLastRadioLocation = 72;
// The place where the tiles puzzle uses the radio, and where options stay closed.
constexpr int kTilesLocation = 70;
constexpr int kNoOptionsLocation = 69;
// The radio works while the count is below this, so at 0, 1 and 2, and is closed from 3 on.
constexpr int kMaxRadioTiles = 3;
// The item that makes hints (and the LSR screen) available, and the last time block for them.
constexpr int kHintItem = 72;
constexpr int kLastHintTimeBlock = 14;
// The two playable characters' nouns.
constexpr int kFirstEgo = 507;
constexpr int kSecondEgo = 529;
// How many cinematics toggles show their message.
constexpr int kAnnouncedToggles = 2;

// State messages.
enum : int {
    // OnStateMessage tells these codes apart; one without a name here, such as 3 or 11, falls to
    // its default and changes nothing.
    kStateChangeBegins = 2,
    kStateStageDeleted = 4,
    kStateConversationBegins = 5,
    kStateConversationEnds = 6,
    kStateActionStarts = 7,
    kStateActionCleared = 8,
    kStateSequenceStarts = 9,
    kStateSequenceEnds = 10,
    kStateForcedCutsOn = 12,
    kStateForcedCutsOff = 13,
};

// A layer type's name; "" for a layer that is none of the manager's.
const char* TopLayerName(int type) {
    const char* name = LayerTypeName(type);
    return name != nullptr ? name : "";
}

bool IsRadioLocation(int location) {
    // Both ends count: 66 and 72 get the radio button, 65 and 73 the hint button.
    return location >= kFirstRadioLocation && location <= kLastRadioLocation;
}

void Enable(Button* button, bool enabled) {
    // A bar never makes every button: of the hint and the radio only one exists. The test lets
    // callers name either without asking which.
    if (button != nullptr)
        button->SetEnabled(enabled);
}
} // namespace

// Static because the bar that counts a toggle closes right after it; a member would start from 0
// with each new bar.
int RCBar::sCinematicToggles = 0;

namespace {
GRuntimeClass* const kRcBarBases[] = {&ParentControl::sRuntimeClass, &GNotifyTarget::sRuntimeClass};

void* MakeRCBar() {
    // A load starts from this constructor, which marks the bar as made by load; PersistMembers
    // then fills it.
    return new RCBar(BroadcastTarget::LoadPath{});
}

// The controls under `control`, itself included, that lie outside the block. A control lying
// in the block is a ghost already, and the bar's own members are most of the tree.
void CollectTreeOutside(Control& control, const void* block, std::size_t size,
                        std::vector<const void*>& out) {
    // The block is a half-open range of bytes: one of 100 bytes at 1000 covers 1000 to 1099, and a
    // control at 1100 is outside.
    const auto* at = reinterpret_cast<const char*>(&control);
    const auto* first = static_cast<const char*>(block);
    if (at < first || at >= first + size)
        out.push_back(&control);
    // The walk goes on below a control that lies in the block too, since its children may have
    // been allocated elsewhere.
    if (auto* parent = dynamic_cast<ParentControl*>(&control)) {
        TDeferredPtrList<Control>& children = parent->GetChildren();
        for (int i = 0; i < children.GetCount(); ++i)
            if (Control* child = children.GetAt(i))
                CollectTreeOutside(*child, block, size, out);
    }
}

// A control and every control under it, outside the block, stay out of saves.
void KeepTreeOutOfSaves(Control& control, const void* block, std::size_t size) {
    std::vector<const void*> outside;
    CollectTreeOutside(control, block, size, outside);
    KeepOutOfSaves(outside);
}

// Once a load has read everything: a bar the save held goes, as a shown bar goes before a save
// starts, and so does one that no popper took.
void CloseLoadedBars(GPersistState& s) {
    RCBarPopper* popper = RCBarPopper::Get();
    // Only a bar marked as made by load is closed here; one built by a right click does not carry
    // the mark and stays.
    if (popper != nullptr && popper->GetRCBar() != nullptr && popper->GetRCBar()->IsMadeByLoad())
        popper->CloseBar();
    if (GPersistLoader* loader = s.GetLoader())
        loader->FreeUnclaimed(RCBar::sRuntimeClass);
}

// A layout with every field at its default, for a bar that a load makes before it has read
// the saved one.
RCBarDataHolder BlankLayout() {
    // The loading constructor needs a layout at once, for its options bar and camera bar are built
    // from one.
    return RCBarDataHolder(new RCBarData(RCBarData::LoadPath{}));
}
} // namespace

GRuntimeClass RCBar::sRuntimeClass("RCBar", 5, sizeof(RCBar), GRuntimeClass::kDefaultOrder,
                                   &MakeRCBar, &RCBar::PersistMembers, nullptr, 2, kRcBarBases,
                                   &DeleteInstance<RCBar>);

// Builds the bar at the bottom left corner, below the visible screen, with its parts placed
// relative to mRect, and moves it to the click only at the end. The mover's bounds are set before
// that move, and Show comes last, when each part is in place.
RCBar::RCBar(RCBarDataHolder layout, GPoint center)
    : ParentControl(GPoint(0, GetScreenRect().bottom), layout->mBackSprite), mOptionsBar(layout),
      mLayout(layout), mCamLink(GPoint(0, GetScreenRect().bottom), layout->mCamLinkSprite),
      mCameraBar(layout), mMover(0, 0) {
    sRuntimeClass.AddInstance(this);
    KeepOptionsOutOfSaves();
    RCBarGame& game = GetRCBarGame();
    // Null when there is no current layer or it is not a Layer. The bar then joins no layer and
    // its trap is made but not shown, so later uses of mOwningLayer test it first.
    mOwningLayer = dynamic_cast<Layer*>(UIHooks().GetCurrentLayer());
    mTopLayer = game.GetCurrentLayerType();

    UpdateTexts();
    AddChildBack(&mScoreText);
    AddChildBack(&mDayText);
    AddChildBack(&mTimeText);
    MakeButtons();
    MakeItemButton();

    AddChildBack(&mCamLink);
    // Both sub-bars start directly under the background picture. Only one is open at a time, so
    // they can share the place.
    const GPoint under(mRect.left, mRect.top + BackgroundHeight());
    mCameraBar.MoveWithChildren(under);
    AddChildBack(&mCameraBar);
    // The camera views are not collected here; the first ToggleCameraBar sees this flag and does
    // it.
    mCameraBarDirty = true;
    mOptionsBar.MoveWithChildren(under);
    AddChildBack(&mOptionsBar);

    mMover.SetModes(MoveResizeUtil::kMove);
    // SetRect holds the bar inside the bounds only once the mover's control is this bar, so this
    // belongs before the final placement.
    mMover.SetControl(this);
    mMover.SetConstrainRect(mLayout->mBounds);

    const GRect screen = GetScreenRect();
    mTrap = std::make_unique<MouseTrap>(this, GPoint(0, 0), screen.GetSize(), this, true);
    if (mOwningLayer != nullptr) {
        // The trap covers the whole screen, so it is added before the bar; BringToTop repeats the
        // same order.
        mOwningLayer->AddChild(mTrap.get());
        mTrap->Show(true);
        mOwningLayer->AddChild(this);
    }
    const GSize size = mRect.GetSize();
    // Centres the bar on the click: a bar of 400 by 100 clicked at (320, 240) asks for its corner
    // at (120, 190).
    MoveTo(GPoint(center.x - size.cx / 2, center.y - size.cy / 2));
    Show(true);
}

// Relies on mOptionsBar being declared before mLayout: the blank layout goes to the options bar
// first and mLayout is taken from there. No layer, trap or buttons exist yet; PersistMembers
// brings them in.
RCBar::RCBar(BroadcastTarget::LoadPath path)
    : ParentControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}), mOptionsBar(BlankLayout()),
      mLayout(mOptionsBar.mLayout), mScoreText(path), mDayText(path), mTimeText(path),
      mCurrInvBtn(path), mCamLink(path), mCameraBar(mLayout), mMover(0, 0), mMadeByLoad(true) {
    sRuntimeClass.AddInstance(this);
    KeepOptionsOutOfSaves();
}

void RCBar::KeepOptionsOutOfSaves() {
    // The options bars are the layout's and the settings' alone, made again with every bar: a
    // save holds none of them, nor anything in them.
    KeepBlockOutOfSaves(&mOptionsBar, sizeof mOptionsBar);
    // The call before covers the bytes of the member itself; this one adds the controls that hang
    // under it but were allocated elsewhere.
    KeepTreeOutOfSaves(mOptionsBar, &mOptionsBar, sizeof mOptionsBar);
}

// Undoes the links that others hold to the bar and then detaches each child. The children are
// members or belong to mButtons, and both are destroyed before the ParentControl base, which would
// otherwise be left with pointers to dead controls. A child added in a constructor or in
// MakeItemButton needs its RemoveChild here.
RCBar::~RCBar() {
    sRuntimeClass.RemoveInstance(this);
    if (mVisible)
        Show(false);
    const GRect screen = GetScreenRect();
    // Calls the base version on purpose: the bar's own SetRect would pull the rectangle back
    // inside the bounds and move the children along.
    Control::SetRect(GRect(GPoint(0, screen.bottom), mRect.GetSize()));
    // The layer may be gone already: a bar whose layer was deactivated waits for its deletion.
    if (mOwningLayer != nullptr && G_RUNTIME_CLASS(ParentControl)->FindInstance(mOwningLayer)) {
        mOwningLayer->RemoveChild(this);
        mOwningLayer->RemoveChild(mTrap.get());
    }
    mMover.EndDrag();
    RemoveChild(&mCameraBar);
    RemoveChild(&mCamLink);
    RemoveChild(&mCurrInvBtn);
    for (const auto& button : mButtons)
        RemoveChild(button.get());
    RemoveChild(&mScoreText);
    RemoveChild(&mDayText);
    RemoveChild(&mTimeText);
    RemoveChild(&mOptionsBar);
}

// Fills the three status texts from the game. The rectangles are worked out from the bar's present
// corner, so it can be called again after the bar has moved.
void RCBar::UpdateTexts() {
    RCBarGame& game = GetRCBarGame();
    char score[32];
    // Pads with zeros to three digits: 5 of 965 reads "005/965".
    std::snprintf(score, sizeof score, "%03d/%03d", game.GetScore(), game.GetMaxScore());
    // The string's key is "day" followed by the time block's code.
    const std::string dayTime =
        game.GetString(std::string("day") + GetTimeBlockCode(game.GetTimeBlock()));
    // The text reads as a line ("Day 2, Noon") on the status line; in the bar each half is
    // centred in a box of its own, where the space after the comma would push it aside.
    const std::size_t comma = dayTime.find(',');
    // For "Day 2, Noon" the comma is at 5, which gives "Day 2" and " Noon", trimmed to "Noon".
    // Without a comma the whole text goes to the day box and the time box is empty.
    std::string day = dayTime.substr(0, comma);
    std::string time = comma == std::string::npos ? std::string() : dayTime.substr(comma + 1);
    TrimString(day);
    TrimString(time);
    auto set = [this](TextControl& text, const std::string& value, GRect rect) {
        text.SetFont(mLayout->mStatusFont);
        text.SetText(value);
        // The layout gives places relative to the bar, while controls take screen positions.
        rect.Offset(mRect.left, mRect.top);
        text.SetRect(rect);
        text.SetCentering(true, 2);
        text.Show(true);
    };
    set(mScoreText, score, mLayout->mScoreRect);
    set(mDayText, day, mLayout->mDayRect);
    set(mTimeText, time, mLayout->mTimeRect);
}

// Makes one button from the layout's entry. The index picks the look and the tooltip, and
// FindButton looks for the same number in the button's notification code.
Button* RCBar::MakeButton(int index, bool enabled) {
    // A copy, so that adding the bar's position does not change the layout that later bars use.
    ButtonResSpec look = mLayout->mRCButtons[index];
    look.mOrigin = GPoint(mRect.left + look.mOrigin.x, mRect.top + look.mOrigin.y);
    auto button = std::make_unique<Button>();
    button->ApplySpec(look, this);
    button->SetEnabled(enabled);
    button->SetToolTipId((std::string("tb_") + RCBarData::kRCButtonNames[index]).c_str());
    AddChildBack(button.get());
    // The vector owns the button through a unique_ptr, so the address returned and kept in members
    // such as mHintBtn stays good when the vector grows.
    mButtons.push_back(std::move(button));
    return mButtons.back().get();
}

// Searches by notification code and returns null for a button this bar did not make, such as kOpen
// in the scene view.
Button* RCBar::FindButton(int index) const {
    for (const auto& button : mButtons)
        if (button->mNotify.m_Code == index)
            return button.get();
    return nullptr;
}

bool RCBar::IsSceneView() const {
    return mTopLayer == kLayerScene;
}

bool RCBar::IsFree() const {
    RCBarGame& game = GetRCBarGame();
    // Without a stage there is nothing to interrupt, so the bar counts as free whatever the other
    // answers are.
    if (!game.HasStage())
        return true;
    return game.IsIdle() && !game.IsConversationRunning() && !game.IsSequencePlaying();
}

bool RCBar::IsHintAllowed() const {
    RCBarGame& game = GetRCBarGame();
    // The rule while the buttons are made: any ego but 507, a free game, the hint item in hand and
    // a time block up to and including 14.
    return game.GetEgoNoun() != kFirstEgo && IsFree() && game.EgoHasItem(kHintItem) &&
           game.GetTimeBlock() <= kLastHintTimeBlock;
}

void RCBar::ApplyHintRule() {
    RCBarGame& game = GetRCBarGame();
    // The rule after an activity. It leaves out IsFree because OnStateMessage has already checked
    // that the game is idle and no sequence plays. The ego must be 529 itself here, while
    // IsHintAllowed only rules out 507.
    Enable(mHintBtn, game.GetEgoNoun() == kSecondEgo && game.EgoHasItem(kHintItem) &&
                         game.GetTimeBlock() <= kLastHintTimeBlock);
}

// Makes the row for the layer the bar was opened over. Above the scene each button follows the
// state of the game; above another layer only the inventory button, the hint and the exit can be
// live, and the rest are made disabled to keep the row whole. Exactly one of mHintBtn and
// mRadioBtn is set.
void RCBar::MakeButtons() {
    RCBarGame& game = GetRCBarGame();
    const int location = game.GetLocation();
    const bool free = IsFree();
    // The picture shows the present mode. Notify treats both codes alike and flips the mode, so
    // the choice matters only for the look.
    const int cinematics = game.IsCinematicsOn() ? RCBarData::kCine : RCBarData::kCineOff;
    if (!IsSceneView()) {
        // Over the inventory the button closes the inventory; over another layer it is the exit
        // that closes that layer.
        mInventoryBtn =
            MakeButton(mTopLayer == kLayerInventory ? RCBarData::kOpen : RCBarData::kInvExit, free);
        if (!IsRadioLocation(location))
            mHintBtn = MakeButton(RCBarData::kHint, IsHintAllowed());
        else
            mRadioBtn = MakeButton(RCBarData::kRadio, false);
        mCamBtn = MakeButton(RCBarData::kCamera, false);
        mCinematicBtn = MakeButton(cinematics, false);
        mGameHelpBtn = MakeButton(RCBarData::kHelp, false);
        mOptionsBtn = MakeButton(RCBarData::kOptions, false);
    } else {
        mInventoryBtn = MakeButton(RCBarData::kClosed, free);
        if (!IsRadioLocation(location))
            mHintBtn = MakeButton(RCBarData::kHint, IsHintAllowed());
        else
            mRadioBtn =
                MakeButton(RCBarData::kRadio,
                           free && (location != kTilesLocation ||
                                    game.GetNounVerbCount("TILES", "RADIO") < kMaxRadioTiles));
        // Forced cuts always close the camera button. With cinematics on it also needs an idle
        // game and no sequence; with cinematics off it stays live even while a sequence plays.
        const bool camera =
            !game.IsForcingCuts() &&
            !(game.IsCinematicsOn() && (game.IsSequencePlaying() || !game.IsIdle()));
        mCamBtn = MakeButton(RCBarData::kCamera, camera);
        mCinematicBtn = MakeButton(cinematics, camera && !game.IsForcingCuts());
        mGameHelpBtn = MakeButton(RCBarData::kHelp, free);
        mOptionsBtn = MakeButton(RCBarData::kOptions, free && location != kNoOptionsLocation);
    }
    // Not kept in a member, because no state change enables or disables it.
    MakeButton(RCBarData::kExit, true);
}

void RCBar::MakeItemButton() {
    const int item = GetRCBarGame().GetEgoActiveItem();
    // Item 0 means that nothing is in hand. The button is then never added as a child, and the
    // destructor's RemoveChild for it finds nothing to detach.
    if (item == 0 || mTopLayer == kLayerFingerprint)
        return;
    AddChildBack(&mCurrInvBtn);
    Ventrix* engine = GetEngine();
    const std::string icon = GetRCBarGame().GetItemIconName(item);
    const std::uint32_t sprite = engine != nullptr ? engine->LoadSprite(icon.c_str(), false, 0) : 0;
    // A click comes back to Notify under this code, beside the codes of the layout's row.
    const GNotification notify(this, kCurrentItem);
    mCurrInvBtn.Setup(
        GPoint(mRect.left + mLayout->mCurrInvPos.x, mRect.top + mLayout->mCurrInvPos.y), sprite,
        sprite, 0, 0, nullptr, nullptr, &notify);
    mCurrInvBtn.SetToolTipId("tb_currInv");
    mCurrInvBtn.Show(true);
    mCurrInvBtn.SetEnabled(true);
}

int RCBar::BackgroundHeight() const {
    return SpriteHeight(mSprite);
}

// Sets the height to the background plus what is open under it: 60 and a sub-bar of 40 give 100,
// and 0 brings back the bare bar. The width comes from the sprite, or stays as it is when there is
// no sprite or engine.
void RCBar::SizeTo(int extraHeight) {
    Ventrix* engine = GetEngine();
    const int width = mSprite != 0 && engine != nullptr ? engine->GetSpriteSize(mSprite).cx
                                                        : mRect.right - mRect.left;
    SetSize(GSize(width, BackgroundHeight() + extraHeight));
}

void RCBar::HideCameraBar() {
    // Leaving early matters to callers that hide both sub-bars in turn: SizeTo(0) must not run for
    // one that was not open.
    if (!mCameraBar.IsVisible())
        return;
    mCameraBar.Hide();
    mCamLink.Hide();
    SizeTo(0);
}

void RCBar::HideOptionsBar() {
    if (!mOptionsBar.IsVisible())
        return;
    mOptionsBar.Hide();
    SizeTo(0);
}

void RCBar::ToggleCameraBar() {
    // The link was made at the bar's corner, so it is put in its place from the layout here,
    // before it can be shown.
    mCamLink.MoveTo(
        GPoint(mRect.left + mLayout->mCamLinkPos.x, mRect.top + mLayout->mCamLinkPos.y));
    // The options bar uses the same space, so it goes before the camera bar is shown and the
    // height is set.
    HideOptionsBar();
    if (mCameraBar.IsVisible()) {
        HideCameraBar();
        return;
    }
    // The views are collected once per bar, at the first opening; later openings show them again
    // without a refresh.
    if (mCameraBarDirty) {
        mCameraBar.Refresh();
        mCameraBarDirty = false;
    }
    mCameraBar.Show(true);
    mCamLink.Show(true);
    SizeTo(mCameraBar.GetHeight());
}

void RCBar::ToggleOptionsBar() {
    if (mCameraBar.IsVisible()) {
        // Hidden directly and not through HideCameraBar, since the size is set once further down
        // in any case.
        mCameraBar.Hide();
        mCamLink.Hide();
    }
    if (mOptionsBar.IsVisible()) {
        HideOptionsBar();
        return;
    }
    // Reset before it is shown, so that each opening starts from the same state and not from where
    // the last one stopped.
    mOptionsBar.Reset();
    mOptionsBar.Show(true);
    SizeTo(mOptionsBar.GetHeight());
    RefreshHover(mButtons);
}

// Asks the popper to delete the bar. The bar may be gone afterwards, so code that follows a Close
// must not touch its members; the callers here use only locals and statics after it.
void RCBar::Close() {
    GNotification(RCBarPopper::Get(), RCBarPopper::kDeleteBar).Send();
}

// Answers the buttons. A case that ends in break closes the bar at the bottom; one that returns
// has either closed it already or wants it to stay, as the two sub-bar buttons do. The exit has no
// case of its own and closes through the default.
void RCBar::Notify(int code) {
    RCBarGame& game = GetRCBarGame();
    switch (code) {
    case RCBarData::kClosed:
        if (mTopLayer != kLayerInventory)
            game.OpenLayer(kLayerInventory, 1);
        break;
    case RCBarData::kOpen:
        game.CloseLayer(kLayerInventory);
        break;
    case RCBarData::kInvExit:
        // An inset is hidden through the stage; the other layers are closed by their type.
        if (mTopLayer == kLayerInset)
            game.HideInset();
        else
            game.CloseLayer(mTopLayer);
        break;
    case RCBarData::kHint:
        // What a hint is, is the story's: Wren says what she would try next where she stands.
        game.RunSharedScript("Hint$");
        break;
    case RCBarData::kRadio:
        game.RunLocationScript("RadioButton$");
        break;
    case RCBarData::kCamera:
        ToggleCameraBar();
        return;
    case RCBarData::kCine:
    case RCBarData::kCineOff:
        game.SetCinematics(!game.IsCinematicsOn());
        Close();
        // Counts first, then compares: the first and second toggles send the message, the third
        // and later ones do not. It goes to the popper because the bar has just been closed.
        if (++sCinematicToggles <= kAnnouncedToggles)
            GNotification(RCBarPopper::Get(), RCBarPopper::kCinematicsMessage).Send();
        return;
    case RCBarData::kHelp:
        Close();
        game.OpenLayer(kLayerGameHelp, 1);
        return;
    case RCBarData::kOptions:
        ToggleOptionsBar();
        return;
    case kCurrentItem:
        // Returns without closing, so a click on the item during an action, a conversation or a
        // sequence has no effect.
        if (game.IsConversationRunning() || !game.IsIdle() || game.IsSequencePlaying())
            return;
        // The button works as a toggle: over the close-up or the LSR screen it closes that layer,
        // elsewhere it opens the LSR screen for item 72 or a close-up for another item.
        if (mTopLayer == kLayerCloseUp || mTopLayer == kLayerLSR) {
            game.CloseLayer(mTopLayer);
        } else {
            const int item = game.GetEgoActiveItem();
            if (item == kHintItem)
                game.OpenLayer(kLayerLSR, 1);
            else
                game.InspectItem(item);
        }
        break;
    default:
        break;
    }
    Close();
}

void RCBar::BringToTop() {
    if (mOwningLayer == nullptr)
        return;
    // Taking a child out and adding it again puts it last. The trap goes first and the bar second,
    // or the trap, which covers the screen, would lie over the bar's own buttons.
    mOwningLayer->RemoveChild(mTrap.get());
    mOwningLayer->AddChild(mTrap.get());
    mOwningLayer->RemoveChild(this);
    mOwningLayer->AddChild(this);
}

// Locks the bar while something runs. Outside the scene view only the inventory and hint buttons
// need it, since the others there were made disabled.
void RCBar::OnActivityBegins(bool conversation) {
    BringToTop();
    if (!IsSceneView()) {
        Enable(mInventoryBtn, false);
        Enable(mHintBtn, false);
        return;
    }
    RCBarGame& game = GetRCBarGame();
    // A conversation leaves the camera button as it is. Other activities disable it only when cuts
    // are forced or when cinematics are on and the game is busy. The open camera bar is hidden in
    // each of these cases.
    if (!conversation && (game.IsForcingCuts() || (game.IsCinematicsOn() && !game.IsIdle()))) {
        Enable(mCamBtn, false);
        HideCameraBar();
    }
    Enable(mGameHelpBtn, false);
    Enable(mInventoryBtn, false);
    Enable(mOptionsBtn, false);
    HideCameraBar();
    HideOptionsBar();
    Enable(mRadioBtn, false);
    Enable(mHintBtn, false);
}

void RCBar::OnActivityEnds() {
    // The inventory button comes back over any layer; the help, options and radio buttons only in
    // the scene view, where they were not made disabled for good.
    Enable(mInventoryBtn, true);
    if (IsSceneView()) {
        Enable(mGameHelpBtn, true);
        Enable(mOptionsBtn, GetRCBarGame().GetLocation() != kNoOptionsLocation);
        Enable(mRadioBtn, true);
    }
    ApplyHintRule();
}

void RCBar::OnStateMessage(int state) {
    RCBarGame& game = GetRCBarGame();
    // Read once, before the switch, so it describes the game as it stands when the message
    // arrives.
    const bool quiet = game.IsIdle() && !game.IsConversationRunning() && !game.IsSequencePlaying();
    switch (state) {
    case kStateChangeBegins:
    case kStateStageDeleted:
        Close();
        break;
    case kStateConversationBegins:
        OnActivityBegins(true);
        break;
    case kStateActionStarts:
    case kStateSequenceStarts:
        OnActivityBegins(false);
        break;
    case kStateConversationEnds:
        // Does not use the quiet test, which also asks about conversations: the one that is ending
        // may still be reported as running at this point.
        if (game.IsIdle() && !game.IsSequencePlaying())
            OnActivityEnds();
        break;
    case kStateActionCleared:
    case kStateSequenceEnds:
        // The camera button is judged apart from the rest: it may come back while a conversation
        // goes on and the other buttons stay locked.
        if (IsSceneView())
            Enable(mCamBtn, !game.IsForcingCuts() && !game.IsSequencePlaying());
        if (quiet)
            OnActivityEnds();
        break;
    case kStateForcedCutsOn:
        if (IsSceneView()) {
            Enable(mCamBtn, false);
            Enable(mGameHelpBtn, false);
            HideCameraBar();
            Enable(mCinematicBtn, false);
        }
        break;
    case kStateForcedCutsOff:
        if (IsSceneView()) {
            // The end of forced cuts does not mean the end of an action, so these two wait for an
            // idle game; the cinematics button does not.
            Enable(mCamBtn, game.IsIdle());
            Enable(mGameHelpBtn, game.IsIdle());
            Enable(mCinematicBtn, true);
        }
        break;
    default:
        break;
    }
}

void RCBar::OnActivate(int time) {
    ParentControl::OnActivate(time);
}

void RCBar::OnDeactivate(int time) {
    ParentControl::OnDeactivate(time);
    mMover.EndDrag();
    if (mVisible)
        Show(false);
    // Sends the bar the code its trap reports, so losing the layer goes through Notify just as a
    // click on the trap does.
    GNotification(this, MouseTrap::kReportCode).Send();
}

bool RCBar::OnLButtonDown(GPoint point) {
    // The children are asked first, so a press on a button is never taken as the start of a drag.
    return ParentControl::OnLButtonDown(point) || mMover.OnLButtonDown(point);
}

bool RCBar::OnDragStart(GPoint point, GPoint pressPoint, int flags) {
    if (ParentControl::OnDragStart(point, pressPoint, flags))
        return true;
    // The trap is out of the way for as long as the bar is dragged. It returns at once if the
    // mover refuses the drag, and otherwise in OnDragEnd.
    if (mTrap != nullptr)
        mTrap->Show(false);
    if (mMover.OnDragStart(point, pressPoint, flags))
        return true;
    if (mTrap != nullptr)
        mTrap->Show(true);
    return false;
}

bool RCBar::OnDrag(GPoint point, GPoint movement, int flags) {
    return ParentControl::OnDrag(point, movement, flags) || mMover.OnDrag(point);
}

bool RCBar::OnDragEnd(GPoint point, int flags) {
    // The mover is asked only when no child took the end of the drag; the trap is shown again
    // whatever the answer.
    const bool taken = ParentControl::OnDragEnd(point, flags) || mMover.OnDragEnd();
    if (mTrap != nullptr)
        mTrap->Show(true);
    return taken;
}

void RCBar::SetRect(const GRect& rect) {
    GRect r = rect;
    // The constructors set the mover's control late, so earlier rectangles, such as the starting
    // place below the screen, pass unchanged.
    if (mMover.mControl == this)
        r = mMover.ConstrainRect(rect);
    // Children hold screen positions and must follow. The shift uses the constrained rectangle, so
    // they stop with the bar at an edge: from (0, 600) to (120, 190) they move by (120, -410). A
    // first rectangle has no old place to measure from.
    if (mRect != kUnsetRect)
        MoveChildrenBy(r.left - mRect.left, r.top - mRect.top);
    Control::SetRect(r);
}

// Reads or writes the bar's record in a fixed order. Pointers go through locals, so a bar that may
// not take its parts still reads past them without losing its own.
bool RCBar::PersistMembers(void* object, GPersistState& s, int) {
    auto* bar = static_cast<RCBar*>(object);
    // Only a bar that a load made takes its parts from the save: a bar the player popped keeps
    // those it was built with (its buttons are its children, its trap lies in its layer).
    const bool taking = !s.IsSaving() && bar->mMadeByLoad;
    GPersistLoader* loader = s.GetLoader();
    // A part becomes the bar's only if the loader grants the claim, which keeps two owners from
    // deleting the same object. Without a loader nothing is claimed.
    auto claim = [&](const void* part) { return loader != nullptr && loader->Claim(part); };

    RCBarDataHolder layout = bar->mLayout;
    bool ok = layout.Persist(s, "mSpec");
    Layer* owner = bar->mOwningLayer;
    // The call stands before "&& ok" so that it runs even after a failure; the other way round,
    // one bad field would skip all that follow.
    ok = PersistPointer(s, "mOwningLayer", owner) && ok;
    ok = PersistValueName(s, "mTopLayer", bar->mTopLayer, &TopLayerName, kLayerTypeCount, -1) && ok;
    std::vector<Button*> buttons;
    // Saving lists the buttons as plain pointers; loading starts from an empty list that the read
    // fills.
    if (s.IsSaving())
        for (const auto& button : bar->mButtons)
            buttons.push_back(button.get());
    bool autoDelete = true;
    ok = PersistOwningSequence(s, "mButtons", buttons, autoDelete) && ok;
    std::vector<Button*> taken;
    if (taking) {
        for (Button* button : buttons)
            if (button != nullptr && claim(button)) {
                bar->mButtons.emplace_back(button);
                // Remembers which buttons the bar now owns, for the check of the named pointers
                // below.
                taken.push_back(button);
            }
    }
    static constexpr std::pair<const char*, Button * RCBar::*> kButtonMembers[] = {
        {"mCamBtn", &RCBar::mCamBtn},           {"mCinematicBtn", &RCBar::mCinematicBtn},
        {"mGameHelpBtn", &RCBar::mGameHelpBtn}, {"mInventoryBtn", &RCBar::mInventoryBtn},
        {"mRadioBtn", &RCBar::mRadioBtn},       {"mHintBtn", &RCBar::mHintBtn},
        {"mOptionsBtn", &RCBar::mOptionsBtn},
    };
    for (const auto& [name, member] : kButtonMembers) {
        // A copy, so that a load does not overwrite the pointer of a bar that keeps its own
        // buttons.
        Button* button = bar->*member;
        ok = PersistPointer(s, name, button) && ok;
        // A pointer names one of the bar's own buttons or none.
        if (taking)
            bar->*member =
                std::find(taken.begin(), taken.end(), button) != taken.end() ? button : nullptr;
    }
    ok = PersistBool(s, "mCameraBarDirty", bar->mCameraBarDirty, false) && ok;
    MouseTrap* trap = bar->mTrap.get();
    ok = PersistPointer(s, "mTrap", trap) && ok;
    // A save, or a load into a bar the player popped, is finished here; what follows changes
    // ownership.
    if (!taking)
        return ok;
    // If no layout was read, the blank one stays, so that mLayout can still be used for the bounds
    // below.
    if (layout)
        bar->mLayout = layout;
    bar->mOwningLayer = owner;
    if (trap != nullptr && claim(trap))
        bar->mTrap.reset(trap);
    // The mover is not part of the record, so it is set up again as in the constructor, after the
    // layout that holds its bounds.
    bar->mMover.SetModes(MoveResizeUtil::kMove);
    bar->mMover.SetControl(bar);
    bar->mMover.SetConstrainRect(bar->mLayout->mBounds);
    // Put off until the read is over, because closing the bar now would delete it while its record
    // and others are still being read.
    if (loader != nullptr)
        loader->RunAfterRead(&CloseLoadedBars);
    return ok;
}
