#pragma once
// A clean headless platform for one test: a fresh headless backend and manual clock, no
// windows, classes, messages or exit objects, the display globals at their start values, and
// no engine. Everything is torn down again at the end. A wait with nothing to do posts
// WM_NULL instead of blocking, and counts it. The run's logs go to a folder of the session's
// (removed with it), not beside the test program.
#include "platform/backend/headless/headless_backend.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <string>

class HeadlessSession {
public:
    explicit HeadlessSession(std::uint32_t clockStart = 1000);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    plat::headless::HeadlessBackend& backend() { return *mBackend; }
    plat::headless::ManualClock& clock() { return mClock; }
    // Where the run's error file and other logs are written.
    const std::string& logDirectory() const { return mLogs.Path(); }
    int idleWaits = 0;

private:
    static void Reset();
    TempDir mLogs;
    std::string mOldLogDirectory;
    bool mHadLogDirectory = false;
    plat::headless::ManualClock mClock;
    plat::headless::HeadlessBackend* mBackend = nullptr;
};
