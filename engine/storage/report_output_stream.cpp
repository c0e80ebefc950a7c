/*
 * Forwards bytes to the given report stream, or to a report block of its own when there is none,
 * and keeps the running total that Seek checks against.
 */
#include "engine/storage/report_output_stream.h"

#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"

#include <climits>

GReportOutputStream::GReportOutputStream(ReportStream* stream) : mpStream(stream) {
    if (mpStream != nullptr)
        mpStream->BeginBlock();
    else
        mpBlock = std::make_unique<ReportBlock>(kStreamSeriousError);
}

GReportOutputStream::~GReportOutputStream() {
    if (mpStream != nullptr)
        mpStream->EndBlock();
}

int32_t GReportOutputStream::Write(const void* buffer, int32_t size, int32_t count) {
    if (size <= 0 || count <= 0)
        return 0;
    // Dividing first keeps the product from overflowing: with size 4, a count above 536870911 is
    // refused here. The second test keeps the total within INT32_MAX.
    if (count > INT32_MAX / size || mWritten > INT32_MAX - size * count)
        return 0;
    const int32_t length = size * count;
    const char* text = static_cast<const char*>(buffer);
    if (mpStream != nullptr)
        mpStream->WriteText(0, text, length);
    else
        mpBlock->Write(text, length);
    mWritten += length;
    return count;
}

int32_t GReportOutputStream::Seek(int32_t offset, int32_t origin) {
    // The end of what was written is also the current position.
    const bool here =
        origin == 0 ? offset == mWritten : (origin == 1 || origin == 2) && offset == 0;
    return here ? 0 : -1;
}
