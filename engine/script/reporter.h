#pragma once
// Sinks for script messages that count them by kind; the engine and the compiler decide
// success by the error and fatal counts.

#include "engine/core/runtime_class.h"

#include <cstdint>
#include <string>

class ZReportMessage;

class ZReporter {
    G_DECLARE_RUNTIME_CLASS()

public:
    ZReporter();
    virtual ~ZReporter();

    /// Counts the message by its kind; kinds outside info..fatal are not counted.
    virtual void Report(const ZReportMessage& message);
    virtual void Reset() {}

    bool HasFailed() const { return mErrors > 0 || mFatals > 0; }
    /// Errors and fatal messages counted so far. A load or compilation compares it before and
    /// after, so counts left over from earlier work (a reporter whose reset keeps them, or one
    /// restored from a save) never fail a sound script.
    std::uint64_t FailureCount() const { return std::uint64_t(mErrors) + mFatals; }

    std::uint32_t mInfos = 0;
    std::uint32_t mWarnings = 0;
    std::uint32_t mErrors = 0;
    std::uint32_t mFatals = 0;
    bool mPrintInfos = true;

    /// The five members by name; completed with the persistence streams.
    static bool PersistMembers(void* object, GPersistState& state, int flags);

    /// "" for 0, "There was 1 <noun>.\n", else "There were <n> <noun>s.\n".
    static std::string Summary(std::uint32_t count, const char* noun);
};

/// Also hands fatal messages, formatted, to the engine's error report stream.
class ZBasicReporter : public ZReporter {
    G_DECLARE_RUNTIME_CLASS()

public:
    ZBasicReporter();
    ~ZBasicReporter() override;
    void Report(const ZReportMessage& message) override;
    /// Clears every counter, but only when a warning, error or fatal was counted.
    void Reset() override;
};
