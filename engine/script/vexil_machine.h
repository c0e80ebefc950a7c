#pragma once
// One script thread: runs one function of a loaded program from its first instruction until
// it returns, fails or is stopped. Stepped on the main thread by its host layer's per-frame
// update, by run-at-once calls and when a wait it holds completes.

#include "engine/core/broadcast_target.h"
#include "engine/core/notify.h"
#include "engine/script/vexil_types.h"

#include <cstdint>
#include <string>
#include <vector>

class ParentControl;
class XVexilEngine;
class XVexilMachine;
class XVexilProgram;

/// What an exported function that asks for it learns of the calling machine.
struct XVexilContext {
    const std::uint8_t* mCodeBase = nullptr;
    std::int32_t mCodeSize = 0;
    const std::uint8_t* mFunctionStart = nullptr;
    std::int32_t mFunctionLength = 0;
    const std::uint8_t* mIp = nullptr;
    XVexilMachine* mpMachine = nullptr;
    XVexilProgram* mpProgram = nullptr;

    bool IsValid() const;
    /// Clears everything but the owning machine.
    void Clear();
};

class XVexilMachine : public BroadcastTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    enum State : int { kIdle = 0, kRunning = 1, kSuspended = 2, kFailed = 3 };
    enum Result : int { kYield = 1, kReturn = 2, kError = 4, kStopped = 5 };

    /// Jumps one run may take before it yields to the frame; a script that loops without
    /// yielding then continues at its host's next update instead of hanging the game.
    static constexpr std::uint32_t kJumpBudget = 1u << 20;

    explicit XVexilMachine(XVexilEngine* engine);
    ~XVexilMachine() override;
    XVexilMachine(const XVexilMachine&) = delete;
    XVexilMachine& operator=(const XVexilMachine&) = delete;

    /// Binds the program and enters function `function`; completion may be null. Without a
    /// host the machine attaches to the current layer; an unhosted one attaches to none, and
    /// only its caller steps it.
    void Start(XVexilProgram* program, int function, const GNotification* completion,
               ParentControl* host, bool hosted = true);
    /// Runs until the next yield, wait, return or failure; returns the interpreter result
    /// (1 when nothing ran, 0 for an idle machine).
    int Step();
    /// Stops the run: waits are detached, the completion is posted, the machine goes idle.
    void Reset();
    /// Moves the machine to another host's broadcast list.
    void AttachToHost(ParentControl* host);

    /// The host's per-frame update.
    void OnUpdate(int time) override;

    /// The engine marks wait `index` done; the machine continues when none is pending.
    void CompleteWait(std::uint32_t index);

    /// "<no data>" when idle.
    std::string GetProgramName() const;
    /// "<no function>" unless running or suspended with a valid context.
    std::string GetFunctionName() const;

    int GetState() const { return mState; }
    void SetState(int state) { mState = state; }
    XVexilProgram* GetProgram() const { return mpProgram; }
    ParentControl* GetHost() const { return mpHost; }
    XVexilContext& GetContext() { return mContext; }
    std::uint16_t GetSerial() const { return mSerial; }
    int GetFunctionIndex() const { return mFunction; }
    bool IsImmediate() const { return mImmediate; }
    void SetImmediate(bool on) { mImmediate = on; }
    bool IsWaiting() const { return mWaiting; }
    /// Cells on the value stack.
    int GetStackDepth() const { return mTop + 1; }
    XVexilCell GetStackCell(int i) const { return mStack[static_cast<std::size_t>(i)]; }

    void SetEngine(XVexilEngine* engine) { mpEngine = engine; }

private:
    struct WaitRecord {
        bool mDone = false;
        std::uint32_t mHandle = 0;
    };

    int Run();
    void Complete();
    void RecomputeWaiting();
    /// Executes one exported-function call on the stack above mTop; returns 0 to go on, else
    /// the result to leave with.
    int SystemCall(std::uint8_t opcode, std::uint32_t import);

    XVexilEngine* mpEngine;
    ParentControl* mpHost = nullptr;
    XVexilProgram* mpProgram = nullptr;
    XVexilContext mContext;
    std::vector<XVexilCell> mStack;
    int mTop = -1;
    std::vector<WaitRecord> mWaits;
    bool mImmediate = false;
    bool mWaiting = false;
    bool mInWaitBlock = false;
    int mState = kIdle;
    GNotification mCompletion;
    bool mActive = false;
    std::uint16_t mSerial;
    int mFunction = -1;
    // Changes at every Start and Reset, so a run notices that a handler stopped or restarted
    // its machine even when the state looks unchanged.
    std::uint32_t mRunSerial = 0;
};
