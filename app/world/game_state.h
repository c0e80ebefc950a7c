#pragma once
// The stack of game states: idle at the bottom, whoever enters another state pushes it and
// pops it when done; the top is the state in force.
#include <deque>

enum GameStateId : int {
    kIdleState = 0,
    kPlayingActionState = 1,
    kSkippingActionState = 2,
    kPlayingMovieState = 3,
    kZelterHandsOffState = 4,
};

class GameState {
public:
    GameState() { mStateStack.push_back(kIdleState); }
    void PushState(int state) { mStateStack.push_back(state); }
    // The idle state at the bottom is never popped.
    void PopState() {
        if (mStateStack.size() > 1)
            mStateStack.pop_back();
    }
    int GetState() const { return mStateStack.back(); }
    bool IsIdle() const { return GetState() == kIdleState; }
    bool IsInAction() const {
        return GetState() == kPlayingActionState || GetState() == kSkippingActionState;
    }
    bool IsSkipping() const { return GetState() == kSkippingActionState; }
    bool IsPlayingMovie() const { return GetState() == kPlayingMovieState; }

    std::deque<int> mStateStack;
};

// Pushes a state for the length of a scope.
class GameStateLock {
public:
    explicit GameStateLock(int state);
    ~GameStateLock();
    GameStateLock(const GameStateLock&) = delete;
    GameStateLock& operator=(const GameStateLock&) = delete;

    int mState;
};
