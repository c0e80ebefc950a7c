#pragma once
// The sound update thread: steps about every millisecond, services every stream at its service
// interval and runs the voice limit and the fades when 50 ms or more have passed.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class GSoundMgr;
class GDirectSoundMgr;

class GSoundUpdateThread {
public:
    explicit GSoundUpdateThread(GDirectSoundMgr& manager) : mManager(manager) {}
    ~GSoundUpdateThread() { Stop(); }
    GSoundUpdateThread(const GSoundUpdateThread&) = delete;
    GSoundUpdateThread& operator=(const GSoundUpdateThread&) = delete;

    void Start();
    // Ends the thread after its current step and waits for it.
    void Stop();
    bool IsRunning() const { return threadHandle.joinable(); }
    void Wake();
    void SetIdle(bool on);
    void SetServiceInterval(std::uint32_t ms);
    std::uint32_t GetServiceInterval();
    // One step, as the thread runs it (tests call it directly on a stopped thread).
    void Step();
    // Waits until the thread has finished `count` more steps from now (tests).
    void WaitForSteps(std::uint64_t count);

    std::thread threadHandle;
    std::uint32_t lastMixTime = 0;
    std::uint32_t lastServiceTime = 0;
    std::uint32_t serviceInterval = 1;
    std::uint32_t waitTimeout = 1;
    bool idle = false;

private:
    void Run();

    GDirectSoundMgr& mManager;
    std::mutex mMutex; // guards the events, the settings and the step count
    std::condition_variable mSignal;
    bool mStopEvent = false;
    bool mWakeEvent = false;
    std::uint64_t mSteps = 0;
};
