#include "app/world/script/vexil_reporter.h"

#include "engine/core/ventrix.h"
#include "engine/script/report_message.h"

#include <string>

void VexilReporter::Report(const ZReportMessage& message) {
    // Counted as every reporter counts; a fatal script message is logged like an error: a
    // broken script must not end the game.
    ZReporter::Report(message);
    const bool problem = message.mKind == ZReport_Warning || message.mKind == ZReport_Error ||
                         message.mKind == ZReport_Fatal;
    Ventrix* engine = GetEngine();
    if (engine == nullptr || (!problem && !(message.mKind == ZReport_Info && mPrintInfos)))
        return;
    std::string text = message.Format();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Problems go to the error file; the compiler's progress only to the log.
    if (problem)
        engine->LogError("%s", text.c_str());
    else
        engine->Log("%s", text.c_str());
}
