#pragma once
// The stack of game states: idle at the bottom, whoever enters another state pushes it and
// pops it when done; the top is the state in force. Entering an action from idle puts a
// full-screen skipper over the current layer (clicks are swallowed, the skip key fast-forwards
// the action); entering the computer's hands-off state from idle puts a hands-off control there.
#include "app/ui/input_swallower.h"

#include <deque>
#include <functional>
#include <memory>

class GPersistState;
class Layer;

enum GameStateId : int {
    kIdleState = 0,
    kPlayingActionState = 1,
    kSkippingActionState = 2,
    kPlayingMovieState = 3,
    kZelterHandsOffState = 4,
};

// A full-screen control over the layer it was added to while an action plays.
class ActionSkipper : public InputSwallower {
    G_DECLARE_RUNTIME_CLASS()
    // A skip steps game time by this much at a time, and gives up after this many steps
    // (an hour of game time) so that an action that never ends cannot hang the game.
    static constexpr int kSkipStepMs = 10000;
    static constexpr int kMaxSkipSteps = 360;

    explicit ActionSkipper(Layer* owner);
    explicit ActionSkipper(LoadPath path);
    ~ActionSkipper() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Only the skip key is taken; right clicks pass to the layer under it.
    bool OnKeyDown(int key, int flags) override;
    bool OnRightClick(GPoint point, int flags) override;
    void Invalidate() override;

    // Fast-forwards the action under way: sounds of effects and dialogue off, game time stepped
    // until the action ends; then everything as it was. Answers the steps taken.
    int SkipAction();

    // Over the game view, and while the camera is not locked, the camera takes the input that
    // passes the skipper.
    void HookCamera();
    // Value message 1029 with code 1: true lets the camera go, false hooks it again.
    void OnValueMessage1029(int code, const UITypedValue& value) override;

    Layer* mOwner = nullptr;
};

// What a skip does to parts of the game that other objects own; each is left out while null.
struct ActionSkipHooks {
    // The ego's walker ends its walk at once (asked when the game view is the current layer).
    std::function<void()> finishEgoWalk;
    // The script timers advance by as much as game time does in each step.
    std::function<void(int ms)> advanceTimers;
};
ActionSkipHooks& GetActionSkipHooks();

// Every game model samples its light again (the scene's light maps may have changed under it).
void UpdateModelLighting();

// A full-screen control that keeps the player's input from the layer under it.
class HandsOffControl : public InputSwallower {
    G_DECLARE_RUNTIME_CLASS()
    explicit HandsOffControl(Layer* owner);
    explicit HandsOffControl(LoadPath path);
    ~HandsOffControl() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    Layer* mOwner = nullptr;
};

class GameState {
    G_DECLARE_RUNTIME_CLASS()
    // A saved stack deeper than this is refused (real nesting is a handful of entries).
    static constexpr std::size_t kMaxDepth = 256;

    GameState();
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Pushes the state and runs the transition from the old top to it.
    void PushState(int state);
    // Removes the holder's own entry: the topmost entry of that state (the idle entry at the
    // bottom is never removed); then the transition from the old top to the new one.
    void PopState(int state);
    int GetState() const { return mStateStack.back(); }
    bool IsIdle() const { return GetState() == kIdleState; }
    bool IsInAction() const {
        return GetState() == kPlayingActionState || GetState() == kSkippingActionState;
    }
    bool IsSkipping() const { return GetState() == kSkippingActionState; }
    bool IsPlayingMovie() const { return GetState() == kPlayingMovieState; }
    bool Holds(int state) const;
    ActionSkipper* GetActionSkipper() const { return mActionSkipper; }
    HandsOffControl* GetHandsOff() const { return mHandsOff; }

    ActionSkipper* mActionSkipper = nullptr;
    HandsOffControl* mHandsOff = nullptr;
    std::deque<int> mStateStack;

private:
    void RunTransition(int from, int to);
    void CreateActionSkipper();
    void DeleteActionSkipper();
    void CreateHandsOff();
    void DeleteHandsOff();
};

// Pushes a state for the length of a scope; a lock released after the application is gone
// pops nothing.
class GameStateLock {
public:
    explicit GameStateLock(int state);
    // A lock whose state a loaded state stack already holds: it pushes nothing, only pops.
    static std::unique_ptr<GameStateLock> Adopt(int state);
    ~GameStateLock();
    GameStateLock(const GameStateLock&) = delete;
    GameStateLock& operator=(const GameStateLock&) = delete;

    int mState;

private:
    struct Adopted {};
    GameStateLock(int state, Adopted) : mState(state) {}
};
