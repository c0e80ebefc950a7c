#pragma once
// The game's script reporter: the compiler's and the machine's warnings and errors go to the
// error file with their script and line; info messages to the log while printing them is on.

#include "engine/script/reporter.h"

class VexilReporter : public ZBasicReporter {
public:
    void Report(const ZReportMessage& message) override;
};
