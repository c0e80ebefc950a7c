/*
 * Counts script messages by kind and registers the reporter classes with the runtime class system.
 * The basic reporter counts through its base first, then formats a fatal message and passes it to
 * the error report stream. Constructors and destructors keep each class's instance record in step
 * with the live objects.
 */
#include "engine/script/reporter.h"

#include "engine/core/report_mgr.h"
#include "engine/script/report_message.h"

namespace {
void* CreateReporter() {
    return new ZReporter();
}
void* CreateBasicReporter() {
    return new ZBasicReporter();
}
GRuntimeClass* const kBasicBases[] = {&ZReporter::sRuntimeClass};
} // namespace

GRuntimeClass ZReporter::sRuntimeClass("ZReporter", 1, sizeof(ZReporter), 100, &CreateReporter,
                                       &ZReporter::PersistMembers, nullptr, 0, nullptr,
                                       &DeleteInstance<ZReporter>);
GRuntimeClass ZBasicReporter::sRuntimeClass("ZBasicReporter", 1, sizeof(ZBasicReporter), 100,
                                            &CreateBasicReporter, nullptr, nullptr, 1, kBasicBases,
                                            &DeleteInstance<ZBasicReporter>);

ZReporter::ZReporter() {
    sRuntimeClass.AddInstance(this);
}
ZReporter::~ZReporter() {
    sRuntimeClass.RemoveInstance(this);
}
ZBasicReporter::ZBasicReporter() {
    // The base constructor has already run, so a basic reporter is recorded under both classes;
    // the destructors undo this in the reverse order.
    sRuntimeClass.AddInstance(this);
}
ZBasicReporter::~ZBasicReporter() {
    sRuntimeClass.RemoveInstance(this);
}

void ZReporter::Report(const ZReportMessage& message) {
    switch (message.mKind) {
    case 0:
        ++mInfos;
        break;
    case 1:
        ++mWarnings;
        break;
    case 2:
        ++mErrors;
        break;
    case 3:
        ++mFatals;
        break;
    default:
        break;
    }
}

std::string ZReporter::Summary(std::uint32_t count, const char* noun) {
    if (count == 0)
        return {};
    if (count == 1)
        return std::string("There was 1 ") + noun + ".\n";
    // The plural is the noun with an added s, so callers pass a regular singular: 3 and "error"
    // give "There were 3 errors."
    return "There were " + std::to_string(count) + " " + noun + "s.\n";
}

void ZBasicReporter::Report(const ZReportMessage& message) {
    ZReporter::Report(message);
    if (message.mKind == 3) {
        std::string text = message.Format();
        ReportText(kStreamFatal, 0, text.c_str());
    }
}

void ZBasicReporter::Reset() {
    if (mWarnings || mErrors || mFatals)
        mInfos = mWarnings = mErrors = mFatals = 0;
}
