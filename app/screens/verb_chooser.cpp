/*
 * Puts up a row of verb buttons for an object, or of topics during a conversation, and turns the
 * click into an action. One chooser is current at a time, held in mpCurrentVerbChooser: Open and
 * Reopen close the old one first, and Notify deletes the object once a click is dealt with.
 * Construction runs through Build, BuildButtons and AddButton; a click returns to Notify with the
 * verb as its code, to be looked up in mActions. A chooser that goes away without having started
 * an action also tries to end the running conversation.
 */
#include "app/screens/verb_chooser.h"

#include "app/actions/action_host.h"
#include "app/actions/action_mgr.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/verb_table.h"
#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/anim/animator.h"
#include "app/anim/model_object.h"
#include "app/screens/graphics_bar_parts.h"
#include "app/screens/save_overlays.h"
#include "app/ui/button.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/ui/mouse_trap.h"
#include "app/world/base/world_roots.h"
#include "app/world/camera/camera.h"
#include "app/world/game/app.h"
#include "app/world/game/game_state.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/stage_mgr.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"
#include "engine/core/ui_message.h"
#include "engine/core/ventrix.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

#include <algorithm>

namespace {

GRuntimeClass* const kVerbChooserBases[] = {&ParentControl::sRuntimeClass,
                                            &GNotifyTarget::sRuntimeClass};

void* CreateChooser() {
    return new VerbChooser(BroadcastTarget::LoadPath{});
}

// The layer messages: the chooser's layer is being covered.
constexpr int kMsgLayerCovered = 1033;
constexpr int kLayerMessageKind = 5;
// State codes the chooser answers.
constexpr int kStatePlaceChanged = 2;
constexpr int kStateStageDeleted = 4;
constexpr int kStateCutsOn = 12;
constexpr int kStateCutsOff = 13;
constexpr int kStateWalkBegins = 14;
constexpr int kStateWalkEnds = 15;

// While this holds, a posted close is ignored and EndConversation does nothing. A click on a verb
// button still closes the chooser.
bool VerbModal() {
    StageMgr* stages = GetStageMgr();
    return stages != nullptr && stages->mbVerbModal;
}

// Whether a chooser on this layer is one of the game's view (the scene or an inset), where a
// conversation's topics are chosen. A chooser on a screen over it (an item's, in the inventory a
// topic's script showed) is no part of the talk that waits under that screen.
bool IsGameView(const Layer* layer) {
    App* app = GetApp();
    // With no layer or no layer manager to ask, and below for a layer without a known type, the
    // answer is yes, so conversations are handled as in the scene.
    if (layer == nullptr || app == nullptr || app->mLayerMgr == nullptr)
        return true;
    const int type = app->mLayerMgr->GetLayerType(layer);
    return type < 0 || type == kLayerScene || type == kLayerInset;
}

// Closing is posted instead of done on the spot because Notify deletes the chooser on kCloseCode,
// and the callers here are still running inside one of its own methods.
void PostToSelf(VerbChooser* chooser) {
    if (Ventrix* engine = GetEngine())
        engine->PostNotify(
            GNotification(static_cast<GNotifyTarget*>(chooser), VerbChooser::kCloseCode));
}

} // namespace

VerbChooser* VerbChooser::mpCurrentVerbChooser = nullptr;
// A negative x means no place has been remembered yet; Reopen then falls back to the middle of the
// screen, (320, 240) on a 640 by 480 one.
GPoint VerbChooser::mLastPos(-1, -1);

GRuntimeClass VerbChooser::sRuntimeClass("VerbChooser", 1, sizeof(VerbChooser),
                                         GRuntimeClass::kDefaultOrder, &CreateChooser,
                                         &VerbChooser::PersistMembers, &VerbChooser::PersistStatics,
                                         2, kVerbChooserBases, &DeleteInstance<VerbChooser>);

// The loading path builds nothing: the buttons, the trap and the owning layer come back through
// PersistMembers, and the current pointer through PersistStatics.
VerbChooser::VerbChooser(BroadcastTarget::LoadPath path)
    : ParentControl(path), GNotifyTarget(GNotifyTarget::LoadPath{}) {
    sRuntimeClass.AddInstance(this);
}

// Must be created with new, since Close and Notify delete it. It makes itself the current chooser,
// so callers need not keep the pointer.
VerbChooser::VerbChooser(NounObject* object, GPoint point, bool topics)
    : mObject(object), mPos(point), mbTopics(topics) {
    sRuntimeClass.AddInstance(this);
    mpCurrentVerbChooser = this;
    Build();
}

VerbChooser::~VerbChooser() {
    // Cleared before EndConversation calls a script, so a Close reached from there finds null and
    // does not delete this object twice. The test spares a newer chooser that has already taken
    // the place.
    if (mpCurrentVerbChooser == this)
        mpCurrentVerbChooser = nullptr;
    if (!mbActionStarted)
        EndConversation(true);
    // The layer must let go of both children before they are freed, or it would keep pointers to
    // dead controls.
    if (mOwningLayer != nullptr) {
        mOwningLayer->RemoveChild(this);
        if (mTrap != nullptr)
            mOwningLayer->RemoveChild(mTrap);
    }
    if (mVisible)
        Show(false);
    ClearButtons();
    delete mTrap;
    mTrap = nullptr;
    sRuntimeClass.RemoveInstance(this);
}

void VerbChooser::Open(NounObject* object, GPoint point, bool topics) {
    Close();
    // Topics reopen where the talk's own chooser stood, not where an item's chooser opened on
    // a screen over the game's view while the talk waited under it.
    InterfaceMgr* ui = GetInterfaceMgr();
    if (IsGameView(ui != nullptr ? ui->GetCurrentLayer() : nullptr))
        mLastPos = point;
    new VerbChooser(object, point, topics);
}

void VerbChooser::Reopen(NounObject* object, bool topics) {
    Close();
    if (mLastPos.x < 0) {
        const GRect screen = GetScreenRect();
        mLastPos = GPoint((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
    }
    new VerbChooser(object, mLastPos, topics);
}

void VerbChooser::Close() {
    // Deleting null does nothing, so this can be called with no chooser open; the destructor
    // resets the pointer.
    delete mpCurrentVerbChooser;
}

void VerbChooser::Build() {
    mInspectBtn = nullptr;
    mUnInspectBtn = nullptr;
    // A right-click bar left open would lie under the chooser and take its clicks.
    CloseRCBar();
    if (ActionMgr* actions = GetActionMgr())
        actions->ResetAction();
    const GRect screen = GetScreenRect();
    mTrap = new MouseTrap(this, GPoint(0, 0), screen.GetSize(), nullptr, true);
    BuildButtons();
    InterfaceMgr* ui = GetInterfaceMgr();
    // With no current layer neither the trap nor the chooser gets a parent, and the destructor
    // then skips the removal.
    mOwningLayer = ui != nullptr ? ui->GetCurrentLayer() : nullptr;
    if (mOwningLayer != nullptr) {
        mOwningLayer->AddChild(mTrap);
        mOwningLayer->AddChild(this);
    }
    if (!mTrap->IsVisible())
        mTrap->Show(true);
    if (!mVisible)
        Show(true);
}

void VerbChooser::ClearButtons() {
    for (Button* button : mButtons) {
        RemoveChild(button);
        delete button;
    }
    mButtons.clear();
    // Both point at buttons that were also in mButtons and have just been deleted.
    mInspectBtn = nullptr;
    mUnInspectBtn = nullptr;
}

Actor* VerbChooser::FindActor() const {
    App* app = GetApp();
    if (mObject == nullptr || app == nullptr || app->mAnimator == nullptr)
        return nullptr;
    // Matched by noun, so an object that is not an actor gives null, which the callers take as
    // "not walking" or "look up the model by the object's own name".
    return app->mAnimator->FindActorByNoun(mObject->GetNoun());
}

bool VerbChooser::IsActorWalking() const {
    const Actor* actor = FindActor();
    const ActorWalker* walker = actor != nullptr ? actor->GetWalkerMgr() : nullptr;
    return walker != nullptr && walker->GetState() != ActorWalker::kIdle;
}

bool VerbChooser::IsInspectAllowed() const {
    Scene* scene = Scene::mpCurrentScene;
    // Without a scene or its data there is nothing to test the view against, so inspecting is
    // allowed.
    if (mObject == nullptr || scene == nullptr || scene->GetSceneData() == nullptr)
        return true;
    // The actor's own model is the one inspected; a noun without an actor names its model.
    const Actor* actor = FindActor();
    return scene->IsInspectViewInside(
        scene->GetSceneData()->FindModel(actor != nullptr ? actor->mName : mObject->GetName()));
}

// Goes through the object's valid actions twice: first for the inspect verb, so that it stands at
// the left end of the row, then for everything else. The iteration is reset before each pass and
// after the last.
void VerbChooser::BuildButtons() {
    if (mObject == nullptr)
        return;
    const VerbTable& verbs = VerbTable::Get();
    mObject->ResetVerbIteration();
    // The row is laid out just below the screen, from x 0 at y 480 on a 480-high screen, and moved
    // into place when its full size is known.
    mBtnPos = GPoint(0, GetScreenRect().GetSize().cy);
    mBtnSz = GSize(0, 0);
    MoveWithChildren(mBtnPos);
    ClearButtons();
    mObject->ResetVerbIteration();

    Camera* camera = GetCamera();
    // Decides which of the two inspect verbs is offered: the undo when the camera's last object
    // has this noun or a close-up or LSR layer is up, otherwise the plain one.
    bool inspecting = false;
    if (camera != nullptr && camera->GetLastObject() != nullptr)
        inspecting = camera->GetLastObject()->mNoun == mObject->GetNoun();
    if (App* app = GetApp(); app != nullptr && app->mLayerMgr != nullptr) {
        const int type = app->mLayerMgr->GetCurrentLayerType();
        inspecting = inspecting || type == kLayerCloseUp || type == kLayerLSR;
    }
    const bool walking = IsActorWalking();
    const bool cuts = camera != nullptr && camera->IsForcingCuts();
    // The same three conditions are tested again in UpdateInspect when a walk or forced cuts end;
    // keep the two in step.
    const bool inspectEnabled = !walking && !cuts && IsInspectAllowed();

    NVCAction action;
    while (mObject->NextValidAction(action)) {
        const int verb = action.mVerb;
        if (verbs.IsCoded(verb) || verbs.IsInventory(verb))
            continue;
        if (mbTopics && !verbs.IsTopic(verb))
            continue;
        if ((verb == kVerbInspect && !inspecting) || (verb == kVerbInspectUndo && inspecting))
            AddButton(verb, inspectEnabled);
    }
    mObject->ResetVerbIteration();
    bool topicMade = false;
    bool chatSeen = false;
    while (mObject->NextValidAction(action)) {
        const int verb = action.mVerb;
        // Recorded before any filter, so verbs that get no button here, inventory verbs among
        // them, can still be found by Notify. If a verb comes up twice, the later action replaces
        // the earlier.
        mActions[verb] = action;
        if (verbs.IsCoded(verb) || verbs.IsInventory(verb))
            continue;
        if (verb == kVerbTalk) {
            // topicMade keeps TALK to one button. If a topic comes first it adds the button and a
            // later TALK is skipped; if TALK comes first, later topics add nothing.
            if (topicMade)
                continue;
            topicMade = true;
            // In a conversation the topics are what is left to say: talking again would only
            // start it over, and a TALK among the verbs still hides the chat.
            if (mbTopics)
                continue;
        } else if (verb == kVerbChat) {
            chatSeen = true;
            continue;
        } else if (verb == kVerbCancel) {
            // Left out here because cancel is added once, at the right end, after all the others.
            continue;
        } else if (mbTopics) {
            if (!verbs.IsTopic(verb))
                continue;
        } else if (verbs.IsTopic(verb)) {
            if (!topicMade) {
                topicMade = true;
                AddButton(kVerbTalk, true);
            }
            continue;
        }
        // The first pass has already dealt with these two.
        if (verb == kVerbInspect || verb == kVerbInspectUndo)
            continue;
        AddButton(verb, true);
    }
    mObject->ResetVerbIteration();
    // Chat is a fallback, shown when the list held neither TALK nor, outside a conversation, a
    // topic.
    if (chatSeen && !topicMade)
        AddButton(kVerbChat, true);
    if (!mbTopics) {
        App* app = GetApp();
        FlagMgr* flags = app != nullptr ? app->mFlagMgr : nullptr;
        const int item = flags != nullptr ? flags->GetEgoActiveInvItem() : -1;
        if (item >= 0 && InvItemTable::IsValid(item)) {
            const int itemNoun = GetInvItemNoun(item);
            NounTable::GroupIterator groups(mObject->GetNoun());
            // The item in hand is not offered on itself, nor on an object whose first noun group
            // is the item's noun.
            if (itemNoun != 0 && itemNoun != mObject->GetNoun() && itemNoun != groups.NextGroup())
                AddButton(GetInvItemVerb(item), true);
        }
    }
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr || !stages->mbPreventVerbCancel)
        AddButton(kVerbCancel, true);

    // One row, centred on the point and kept 2 pixels inside the screen.
    const GRect screen = GetScreenRect();
    const int w = mBtnSz.cx;
    const int h = mBtnSz.cy;
    // Example on a 640 by 480 screen: three buttons of 40 by 50 around (600, 470) give w 120, h 50
    // and a corner at (540, 445). The right edge would be 660 and the bottom 495, so the corner
    // moves to (518, 428).
    GPoint pos(mPos.x - w / 2, mPos.y - h / 2);
    if (pos.x < screen.left + 2)
        pos.x = screen.left + 2;
    else if (pos.x + w > screen.right - 2)
        pos.x = screen.right - 2 - w;
    if (pos.y < screen.top + 2)
        pos.y = screen.top + 2;
    else if (pos.y + h > screen.bottom - 2)
        pos.y = screen.bottom - 2 - h;
    // From here on mPos is the row's top left corner, no longer the point the chooser was opened
    // at.
    mPos = pos;
    // mBtnPos.x now stands at the right end of the row, so taking off w gives its left end. The
    // rectangle has to match the laid-out buttons before they are all moved together.
    SetRect(GRect(mBtnPos.x - w, mBtnPos.y, mBtnPos.x, mBtnPos.y + h));
    MoveWithChildren(pos);
}

void VerbChooser::AddButton(int verb, bool enabled) {
    const VerbTable& verbs = VerbTable::Get();
    Ventrix* engine = GetEngine();
    // A verb without art still gets its (empty) button rather than stopping the game.
    auto load = [&](const std::string& name) -> std::uint32_t {
        return engine != nullptr && !name.empty() ? engine->TryLoadSprite(name.c_str(), 0) : 0u;
    };
    const std::uint32_t up = load(verbs.GetUpSprite(verb));
    const std::uint32_t down = load(verbs.GetDownSprite(verb));
    const std::uint32_t hover = load(verbs.GetHoverSprite(verb));
    const std::uint32_t disabled = load(verbs.GetDisableSprite(verb));
    auto* button = new Button();
    // The verb itself is the notification code; Notify, FindButton and GetButtonVerbs all rely on
    // that.
    const GNotification notify(static_cast<GNotifyTarget*>(this), verb);
    button->Setup(mBtnPos, up, down, hover, disabled, nullptr, nullptr, &notify);
    button->SetToolTipId(("v_" + VerbTable::GetName(verb)).c_str());
    // The up picture sets the button's width and the start of the next one. Without it the size is
    // 0 by 0 and the next button begins at the same x.
    const GSize size = engine != nullptr && up != 0 ? engine->GetSpriteSize(up) : GSize(0, 0);
    mBtnPos.x += size.cx;
    mBtnSz.cx += size.cx;
    mBtnSz.cy = std::max(mBtnSz.cy, size.cy);
    mButtons.push_back(button);
    AddChildBack(button);
    if (!button->IsVisible())
        button->Show(true);
    button->SetEnabled(enabled);
    if (verb == kVerbInspect)
        mInspectBtn = button;
    else if (verb == kVerbInspectUndo)
        mUnInspectBtn = button;
}

std::vector<std::pair<int, bool>> VerbChooser::GetButtonVerbs() const {
    std::vector<std::pair<int, bool>> verbs;
    for (const Button* button : mButtons)
        verbs.emplace_back(button->mNotify.m_Code, button->IsEnabled());
    return verbs;
}

// Gives null when the row has no button for the verb, even if mActions has an action for it.
Button* VerbChooser::FindButton(int verb) const {
    for (Button* button : mButtons)
        if (button->mNotify.m_Code == verb)
            return button;
    return nullptr;
}

void VerbChooser::EndConversation(bool skip) {
    ActionMgr* actions = GetActionMgr();
    // All of these must hold: an action can start now, no modal choice is up, and the chooser
    // belongs to the game's view. Otherwise the talk is left as it is.
    if (actions == nullptr || !actions->CanStartAction() || VerbModal() ||
        !IsGameView(mOwningLayer))
        return;
    // Only while a conversation is running: the conversation manager comes with dialogue.
    if (!ActionMgr::GetWorld().IsInConversation())
        return;
    actions->ExecuteCallVexil("Glb_all", "CodeCallEndConv$", false, nullptr);
    // With skip set, the skipper is also asked to skip once the script call has been made; Notify
    // passes false when it handles a posted close.
    if (skip)
        if (App* app = GetApp(); app != nullptr && app->mGameState != nullptr)
            if (ActionSkipper* skipper = app->mGameState->GetActionSkipper())
                skipper->SkipAction();
}

void VerbChooser::HandleMessage(const RefHolder<UIMessage>& message) {
    ParentControl::HandleMessage(message);
    if (message.Get() != nullptr && message->mKind == kLayerMessageKind &&
        message->mId == kMsgLayerCovered) {
        // Being covered hides the chooser but does not delete it; OnActivate shows it again.
        if (mVisible)
            Show(false);
        EndConversation(true);
    }
}

void VerbChooser::OnActivate(int time) {
    ParentControl::OnActivate(time);
    if (!mVisible)
        Show(true);
}

void VerbChooser::OnDeactivate(int time) {
    ParentControl::OnDeactivate(time);
    PostToSelf(this);
}

void VerbChooser::UpdateInspect() {
    if (mInspectBtn == nullptr) {
        // Undoing an inspection does not depend on walking or on the view, so it is simply enabled
        // again.
        if (mUnInspectBtn != nullptr)
            mUnInspectBtn->SetEnabled(true);
        return;
    }
    Camera* camera = GetCamera();
    // This can enable the button but does not disable it; that is left to the state messages.
    if ((camera == nullptr || !camera->IsForcingCuts()) && !IsActorWalking() && IsInspectAllowed())
        mInspectBtn->SetEnabled(true);
}

void VerbChooser::OnStateMessage(int state) {
    switch (state) {
    case kStatePlaceChanged:
    case kStateStageDeleted:
        PostToSelf(this);
        break;
    case kStateCutsOn:
        // Forced cuts block either inspect button, whichever the row has, while a walk below
        // blocks just the plain one.
        if (Button* button = mInspectBtn != nullptr ? mInspectBtn : mUnInspectBtn)
            button->SetEnabled(false);
        break;
    case kStateWalkBegins:
        // The message does not say who is walking, so the chooser's own actor is checked.
        if (mInspectBtn != nullptr && IsActorWalking())
            mInspectBtn->SetEnabled(false);
        break;
    case kStateCutsOff:
    case kStateWalkEnds:
        UpdateInspect();
        break;
    default:
        break;
    }
}

void VerbChooser::Notify(int code) {
    ActionMgr* actions = GetActionMgr();
    if (code == kCloseCode) {
        if (VerbModal())
            return;
        EndConversation(false);
        delete this;
        return;
    }
    const VerbTable& verbs = VerbTable::Get();
    const auto it = mActions.find(code);
    bool started = false;
    if (actions == nullptr) {
    } else if (it != mActions.end()) {
        const NVCAction& action = it->second;
        // The case is evaluated again at the click, since the game may have changed after the row
        // was built. If it no longer holds, nothing starts.
        if (GetActionHost().EvaluateCase(action.mNoun, action.mVerb, action.mCase))
            started = actions->StartAction(action, mObject);
    } else if (code == kVerbTalk && mObject != nullptr) {
        // Reached when topics alone brought up the TALK button, so that mActions has no entry for
        // it.
        started = actions->ExecuteAction(mObject->GetNoun(), kVerbTalk, mObject);
    } else if (code == kVerbCancel) {
        if (IsGameView(mOwningLayer))
            actions->ExecuteCallVexil("Glb_all", "CodeCallEndConv$", false, nullptr);
    } else if (verbs.IsInventory(code) && mObject != nullptr) {
        // No action was listed for this very item, so the general "any item" verb is tried; the
        // fingerprint kit keeps its own verb.
        started = actions->ExecuteAction(
            mObject->GetNoun(), code == kVerbFingerprintKit ? kVerbFingerprintKit : kVerbAnyInvItem,
            mObject);
    }
    // The click may have closed this chooser already (a new one opened, a load).
    if (mpCurrentVerbChooser == this) {
        // Tells the destructor whether to leave the conversation running. Cancel and a failed
        // start leave it false.
        mbActionStarted = started;
        delete this;
    }
}

bool VerbChooser::PersistMembers(void* object, GPersistState& s, int) {
    auto* c = static_cast<VerbChooser*>(object);
    bool ok = true;
    {
        // Stored as a count followed by numbered pairs: for two actions "-count" is 2, then
        // "0-key", "0-value", "1-key" and "1-value". The verb goes through PersistVerbAsText, not
        // as a bare number.
        GPersistScope scope(s, "mActions", GPersistScope::kMember);
        auto count = static_cast<uint32_t>(c->mActions.size());
        ok = PersistUInt(s, scope.Name("-count").c_str(), count, 0);
        s.CheckCount(count);
        if (s.IsSaving()) {
            uint32_t i = 0;
            for (auto& [verb, action] : c->mActions) {
                // A copy, because a map's key is const and the call takes a variable it can also
                // load into.
                int key = verb;
                ok = s.PersistVerbAsText(scope.Name((std::to_string(i) + "-key").c_str()).c_str(),
                                         key, 0) &&
                     ok;
                ok =
                    action.Persist(s, scope.Name((std::to_string(i) + "-value").c_str()).c_str()) &&
                    ok;
                ++i;
            }
        } else {
            c->mActions.clear();
            for (uint32_t i = 0; i < count; ++i) {
                int key = 0;
                NVCAction action;
                const bool read =
                    s.PersistVerbAsText(scope.Name((std::to_string(i) + "-key").c_str()).c_str(),
                                        key, 0) &&
                    action.Persist(s, scope.Name((std::to_string(i) + "-value").c_str()).c_str());
                ok = read && ok;
                // The first pair that cannot be read ends the loop, so no half-read action enters
                // the map; the members after it are still read and the result is false.
                if (!read)
                    break;
                c->mActions[key] = action;
            }
        }
    }
    ok = PersistPointer(s, "mObject", c->mObject) && ok;
    ok = PersistPointer(s, "mTrap", c->mTrap) && ok;
    ok = PersistPoint(s, "mPos", c->mPos, GPoint(0, 0)) && ok;
    ok = PersistPoint(s, "mBtnPos", c->mBtnPos, GPoint(0, 0)) && ok;
    ok = PersistSize(s, "mBtnSz", c->mBtnSz, GSize(0, 0)) && ok;
    ok = PersistBool(s, "mbTopics", c->mbTopics, false) && ok;
    ok = PersistPointer(s, "mOwningLayer", c->mOwningLayer) && ok;
    ok = PersistPointer(s, "mInspectBtn", c->mInspectBtn) && ok;
    ok = PersistPointer(s, "mUnInspectBtn", c->mUnInspectBtn) && ok;
    ok = PersistSequence(s, "mButtons", c->mButtons) && ok;
    // A button that came back as null must go, because FindButton and GetButtonVerbs use the
    // entries without a check.
    if (!s.IsSaving())
        std::erase(c->mButtons, nullptr);
    return ok;
}

bool VerbChooser::PersistStatics(GPersistState& s, int) {
    bool ok = PersistPointer(s, "mpCurrentVerbChooser", mpCurrentVerbChooser);
    // The default has to stay negative, as Reopen takes that to mean no remembered place.
    ok = PersistPoint(s, "mLastPos", mLastPos, GPoint(-1, -1)) && ok;
    return ok;
}
