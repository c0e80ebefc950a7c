#include "app/world/game/game_state.h"

#include "app/actions/action_mgr.h"
#include "app/anim/game_model.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/camera/camera.h"
#include "app/world/game/app.h"
#include "app/world/game/game_engine.h"
#include "app/world/game/game_seams.h"
#include "app/world/game/ui_translator.h"
#include "engine/core/sound_services.h"
#include "engine/core/ui_message.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/persist_graph.h"

#include <algorithm>

namespace {
GRuntimeClass* const kHookBases[] = {&InputSwallower::sRuntimeClass};

// The layer a state control goes over: the one being pushed, else the top of the stack.
Layer* CurrentLayer() {
    InterfaceMgr* ui = GetInterfaceMgr();
    return ui != nullptr ? ui->GetCurrentLayer() : nullptr;
}

// Made full screen, shown and active, on top of its owner's children.
template <class T> void Place(T& control, Layer* owner) {
    control.SetRect(GetScreenRect());
    control.Show(true);
    control.SetCursorByName("c_playaction");
    if (owner != nullptr)
        owner->AddChild(&control);
}

template <class T> void Unplace(T& control) {
    // An owner that went first has already dropped the control (and is no longer listed).
    const auto& by = control.mListedBy;
    if (control.mOwner != nullptr && std::find(by.begin(), by.end(), control.mOwner) != by.end())
        control.mOwner->RemoveChild(&control);
    control.mOwner = nullptr;
}

bool PersistOwner(GPersistState& s, Layer*& owner) {
    return PersistPointer(s, "mOwner", owner);
}
} // namespace

// Neither control is saved on its own: a load rebuilds them from the saved stack.
GRuntimeClass ActionSkipper::sRuntimeClass("ActionSkipper", 1, sizeof(ActionSkipper),
                                           GRuntimeClass::kDefaultOrder, nullptr,
                                           &ActionSkipper::PersistMembers, nullptr, 1, kHookBases);
GRuntimeClass HandsOffControl::sRuntimeClass("HandsOffControl", 1, sizeof(HandsOffControl),
                                             GRuntimeClass::kDefaultOrder, nullptr,
                                             &HandsOffControl::PersistMembers, nullptr, 1,
                                             kHookBases);
// After the interface manager (210): the loaded stack's controls go over the loaded layers.
GRuntimeClass GameState::sRuntimeClass("GameState", 1, sizeof(GameState), 220, nullptr,
                                       &GameState::PersistMembers, nullptr, 0, nullptr);

// ---- ActionSkipper ----

ActionSkipper::ActionSkipper(Layer* owner) : mOwner(owner) {
    sRuntimeClass.AddInstance(this);
    Place(*this, owner);
    HookCamera();
}

void ActionSkipper::HookCamera() {
    App* app = GetApp();
    Camera* camera = app != nullptr ? app->mCamera : nullptr;
    if (camera == nullptr || camera->IsForcingCuts() || mOwner == nullptr ||
        app->mLayerMgr == nullptr || app->mLayerMgr->GetLayer(kLayerScene, false) != mOwner)
        return;
    SetHook(camera, false);
}

void ActionSkipper::OnValueMessage1029(int code, const UITypedValue& value) {
    if (code != 1)
        return;
    if (value.mValue != 0)
        ClearHook();
    else
        HookCamera();
}

ActionSkipHooks& GetActionSkipHooks() {
    static ActionSkipHooks hooks;
    return hooks;
}

void UpdateModelLighting() {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || !HasStage())
        return;
    for (int i = 0; i < engine->m_Models.GetCount(); ++i)
        if (auto* model = dynamic_cast<GameModel*>(engine->m_Models.GetAt(i)))
            model->UpdateLighting();
}

ActionSkipper::ActionSkipper(LoadPath path) : InputSwallower(path) {
    sRuntimeClass.AddInstance(this);
}

ActionSkipper::~ActionSkipper() {
    Unplace(*this);
    sRuntimeClass.RemoveInstance(this);
}

bool ActionSkipper::PersistMembers(void* object, GPersistState& s, int) {
    return PersistOwner(s, static_cast<ActionSkipper*>(object)->mOwner);
}

bool ActionSkipper::OnRightClick(GPoint point, int flags) {
    return HookControl::OnRightClick(point, flags);
}

bool ActionSkipper::OnKeyDown(int key, int) {
    InterfaceMgr* ui = GetInterfaceMgr();
    UITranslator* keys = ui != nullptr ? ui->GetUITranslator() : nullptr;
    GameEngine* game = GetGameEngine();
    App* app = GetApp();
    if (keys == nullptr || key != keys->GetKey(UIKeyType_SkipAction) || game == nullptr ||
        app == nullptr || app->mGameState == nullptr)
        return false;
    // Nothing is skipped while a pause screen holds the clock.
    if (app->mGameState->IsSkipping() || game->IsFrozen())
        return false;
    SkipAction();
    return true;
}

void ActionSkipper::Invalidate() {
    if (mHook != nullptr)
        HookControl::Invalidate();
}

namespace {
// The action manager's skip lock for the skip's span: the skip ends whatever the action does,
// also when a step throws.
class SkipLock {
public:
    explicit SkipLock(ActionMgr* actions) : mActions(actions) {
        if (mActions != nullptr)
            mActions->TakeSkipLock();
    }
    ~SkipLock() {
        if (mActions != nullptr)
            mActions->ReleaseSkipLock();
    }
    SkipLock(const SkipLock&) = delete;
    SkipLock& operator=(const SkipLock&) = delete;

private:
    ActionMgr* mActions;
};
} // namespace

int ActionSkipper::SkipAction() {
    GameEngine* game = GetGameEngine();
    App* app = GetApp();
    if (game == nullptr || app == nullptr || app->mGameState == nullptr)
        return 0;
    GameState& states = *app->mGameState;
    // Whole frames and no effects or dialogue for the skipped steps only: the scoped state puts
    // them back, the sounds first, also when a step throws.
    GameIncrementalRendering rendering(*game);
    const IncrementalRenderingCookie whole(rendering);
    rendering.SetIncrementalRendering(false);
    GameSoundCategories sounds;
    SoundCategoryCookie quiet(sounds);
    quiet.SetEnabled(kSoundSFX, false, true);
    quiet.SetEnabled(kSoundDialogue, false, true);
    const ActionSkipHooks& hooks = GetActionSkipHooks();
    InterfaceMgr* ui = GetInterfaceMgr();
    if (hooks.finishEgoWalk && ui != nullptr && app->mLayerMgr != nullptr &&
        ui->GetCurrentLayer() == app->mLayerMgr->GetLayer(kLayerScene, false))
        hooks.finishEgoWalk();
    int steps = 0;
    {
        // The action manager holds the skip lock, so the action lets go of it with its own
        // lock when it ends, and a save taken meanwhile names its holder. Before the game
        // starts there is no action manager and no action to skip. An action that outlasts the
        // hour, or ends without its locks, must not leave the game skipping.
        const SkipLock lock(app->mActionMgr);
        while (states.IsSkipping() && states.Holds(kPlayingActionState) && steps < kMaxSkipSteps) {
            game->SkipTime(kSkipStepMs);
            if (hooks.advanceTimers)
                hooks.advanceTimers(kSkipStepMs);
            game->Step();
            ++steps;
        }
    }
    UpdateModelLighting();
    return steps;
}

// ---- HandsOffControl ----

HandsOffControl::HandsOffControl(Layer* owner) : mOwner(owner) {
    sRuntimeClass.AddInstance(this);
    Place(*this, owner);
}

HandsOffControl::HandsOffControl(LoadPath path) : InputSwallower(path) {
    sRuntimeClass.AddInstance(this);
}

HandsOffControl::~HandsOffControl() {
    Unplace(*this);
    sRuntimeClass.RemoveInstance(this);
}

bool HandsOffControl::PersistMembers(void* object, GPersistState& s, int) {
    return PersistOwner(s, static_cast<HandsOffControl*>(object)->mOwner);
}

// ---- GameState ----

GameState::GameState() {
    mStateStack.push_back(kIdleState);
    // The stack lives as long as the application: a load finds it again.
    if (GInstanceRecord* record = sRuntimeClass.AddInstance(this))
        record->mKind = kInstanceCore;
}

GameState::~GameState() {
    DeleteActionSkipper();
    DeleteHandsOff();
    sRuntimeClass.RemoveInstance(this);
}

bool GameState::Holds(int state) const {
    for (int entry : mStateStack)
        if (entry == state)
            return true;
    return false;
}

void GameState::PushState(int state) {
    const int old = GetState();
    mStateStack.push_back(state);
    RunTransition(old, state);
}

void GameState::PopState(int state) {
    const int old = GetState();
    for (std::size_t i = mStateStack.size(); i-- > 1;) {
        if (mStateStack[i] == state) {
            mStateStack.erase(mStateStack.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    RunTransition(old, GetState());
}

void GameState::RunTransition(int from, int to) {
    if (from == kIdleState && to == kPlayingActionState)
        CreateActionSkipper();
    else if (from == kIdleState && to == kZelterHandsOffState)
        CreateHandsOff();
    // Leaving the state the control stands for, whichever way the stack got there.
    if (!Holds(kPlayingActionState))
        DeleteActionSkipper();
    if (!Holds(kZelterHandsOffState))
        DeleteHandsOff();
}

void GameState::CreateActionSkipper() {
    if (mActionSkipper == nullptr)
        mActionSkipper = new ActionSkipper(CurrentLayer());
}

void GameState::DeleteActionSkipper() {
    delete mActionSkipper;
    mActionSkipper = nullptr;
}

void GameState::CreateHandsOff() {
    if (mHandsOff == nullptr)
        mHandsOff = new HandsOffControl(CurrentLayer());
}

void GameState::DeleteHandsOff() {
    delete mHandsOff;
    mHandsOff = nullptr;
}

bool GameState::PersistMembers(void* object, GPersistState& s, int) {
    auto* states = static_cast<GameState*>(object);
    std::deque<int> stack = states->mStateStack;
    // The two controls are not saved: they follow from the stack.
    ActionSkipper* skipper = nullptr;
    HandsOffControl* handsOff = nullptr;
    bool ok = PersistPointer(s, "mActionSkipper", skipper);
    ok = PersistPointer(s, "mHandsOff", handsOff) && ok;
    ok = PersistSequence(s, "mStateStack", stack) && ok;
    if (s.IsSaving())
        return ok;
    bool valid = !stack.empty() && stack.size() <= kMaxDepth && stack.front() == kIdleState;
    for (int state : stack)
        valid = valid && state >= kIdleState && state <= kZelterHandsOffState;
    if (!valid) {
        s.Report(GPersistState::kBadFileFormat, "GameState: a state stack of %zu entries refused",
                 stack.size());
        return false;
    }
    // The controls are not saved: the saved stack is pushed again from idle, so that exactly
    // the controls its pushes made come back.
    states->mStateStack = {kIdleState};
    states->DeleteActionSkipper();
    states->DeleteHandsOff();
    for (std::size_t i = 1; i < stack.size(); ++i)
        states->PushState(stack[i]);
    return ok;
}

// ---- GameStateLock ----

GameStateLock::GameStateLock(int state) : mState(state) {
    App* app = GetApp();
    if (app != nullptr && app->mGameState != nullptr)
        app->mGameState->PushState(state);
}

std::unique_ptr<GameStateLock> GameStateLock::Adopt(int state) {
    return std::unique_ptr<GameStateLock>(new GameStateLock(state, Adopted{}));
}

GameStateLock::~GameStateLock() {
    App* app = GetApp();
    if (app != nullptr && app->mGameState != nullptr)
        app->mGameState->PopState(mState);
}
