#include "engine/audio/sound_update_thread.h"

#include "engine/audio/direct_sound_mgr.h"
#include "engine/core/crash_report.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <chrono>
#include <exception>

void GSoundUpdateThread::Start() {
    if (threadHandle.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopEvent = false;
        mWakeEvent = false;
    }
    try {
        threadHandle = std::thread(&GSoundUpdateThread::Run, this);
    } catch (const std::system_error&) {
        Stop();
    }
}

void GSoundUpdateThread::Stop() {
    if (!threadHandle.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopEvent = true;
    }
    mSignal.notify_all();
    threadHandle.join();
}

void GSoundUpdateThread::Wake() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWakeEvent = true;
    }
    mSignal.notify_all();
}

void GSoundUpdateThread::SetIdle(bool on) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        idle = on;
    }
    if (!on)
        Wake();
}

void GSoundUpdateThread::SetServiceInterval(std::uint32_t ms) {
    std::lock_guard<std::mutex> lock(mMutex);
    serviceInterval = ms == 0 ? 1 : ms > 1500 ? 1500 : ms;
}

std::uint32_t GSoundUpdateThread::GetServiceInterval() {
    std::lock_guard<std::mutex> lock(mMutex);
    return serviceInterval;
}

void GSoundUpdateThread::Step() {
    const std::uint32_t now = mManager.RealTime();
    if (mManager.GetPlayingSet().Empty()) {
        // Nothing to feed or fade: sleep until a sound is added (which wakes the thread), and
        // count the fade and service times from then on.
        lastMixTime = lastServiceTime = now;
        std::lock_guard<std::mutex> lock(mMutex);
        waitTimeout = 360000000u;
        ++mSteps;
        mSignal.notify_all();
        return;
    }
    const std::uint32_t d = now - lastMixTime;
    if (d >= 50) {
        lastMixTime = now;
        mManager.LimitVoices();
        mManager.StepFades(d);
    }
    const std::uint32_t s = now - lastServiceTime;
    std::uint32_t interval = 0;
    bool isIdle = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        interval = serviceInterval;
        isIdle = idle;
    }
    if (s >= interval) {
        lastServiceTime = now;
        mManager.ServiceSounds();
    }
    std::uint32_t wait = 0;
    if (isIdle)
        wait = 360000000u;
    else if (s >= 500u - interval)
        wait = 1;
    else
        wait = interval < 50 ? interval : 50;
    // What the buffers are fed only reaches the speakers when the output next asks for frames:
    // waking more often than it does finds nothing new to do.
    if (!isIdle)
        wait = std::max(wait, std::min(mManager.OutputPeriod(), 50u));
    std::lock_guard<std::mutex> lock(mMutex);
    waitTimeout = wait;
    ++mSteps;
    mSignal.notify_all();
}

void GSoundUpdateThread::WaitForSteps(std::uint64_t count) {
    std::unique_lock<std::mutex> lock(mMutex);
    const std::uint64_t target = mSteps + count;
    while (mSteps < target && !mStopEvent && threadHandle.joinable()) {
        // Wake it for every step: an idle thread would otherwise never step.
        mWakeEvent = true;
        mSignal.notify_all();
        const std::uint64_t seen = mSteps;
        mSignal.wait(lock, [&] { return mSteps != seen || mStopEvent; });
    }
}

void GSoundUpdateThread::Run() {
    lastMixTime = lastServiceTime = mManager.RealTime();
    // The crash journal's signal handlers cover faults; an exception is written to the
    // journal too, then ends the thread with a report instead of taking the program down from
    // a thread nobody waits on.
    try {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mSignal.wait_for(lock, std::chrono::milliseconds(waitTimeout),
                                 [this] { return mStopEvent || mWakeEvent; });
                if (mStopEvent)
                    return;
                mWakeEvent = false;
            }
            Step();
        }
    } catch (const std::exception& e) {
        JournalThreadException();
        if (Ventrix* engine = GetEngine())
            engine->Log("Sound update thread ended: %s\n", e.what());
    }
}
