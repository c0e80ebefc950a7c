#pragma once
// Reading the stacks of the process's other threads. No thread can be stopped and read from
// outside here: the thread is sent a signal of its own and walks its own stack in the handler,
// while the asker waits for it to finish.

#include "platform/os/crash_support.h"

#include <cstdint>

namespace plat {

// The system's id of the calling thread (the id another thread signals it by).
uint64_t CurrentThreadId();

// Whether the id names a live thread of this process.
bool IsProcessThread(uint64_t threadId);

// Runs on the asked thread inside its signal handler, with the registers the signal
// interrupted: async-signal-safe code only.
using ThreadDumpHandler = void (*)(const CrashRegisters& registers, void* user);

enum class ThreadDumpResult {
    kDone,     // the thread ran the handler
    kNoThread, // no live thread of this process has that id
    kNoAnswer, // it did not take the signal in time (blocked, or held in the system)
};

// Asks the thread to run the handler on itself and waits up to timeoutMs for it to start;
// once started it is waited for to the end. A thread that answers too late runs nothing. One
// thread is asked at a time, so their outputs never mix.
ThreadDumpResult DumpThread(uint64_t threadId, ThreadDumpHandler handler, void* user,
                            int timeoutMs);

} // namespace plat
