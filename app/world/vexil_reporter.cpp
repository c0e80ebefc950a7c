#include "app/world/vexil_reporter.h"

#include "engine/core/ventrix.h"
#include "engine/script/report_message.h"

#include <string>

void VexilReporter::Report(const ZReportMessage& message) {
    ZBasicReporter::Report(message);
    const bool logged = message.mKind == ZReport_Warning || message.mKind == ZReport_Error ||
                        (message.mKind == ZReport_Info && mPrintInfos);
    Ventrix* engine = GetEngine();
    if (!logged || engine == nullptr)
        return;
    std::string text = message.Format();
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    engine->LogError("%s", text.c_str());
}
