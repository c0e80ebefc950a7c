#pragma once
// An output stream whose bytes go to a report stream, so that what a persistence writer
// produces (an object graph in text form, for instance) can be dumped into a log.

#include "engine/storage/output_stream.h"

#include <memory>

class ReportStream;
class ReportBlock;

class GReportOutputStream : public GOutputStream {
public:
    // The stream to write to; null sends the text to the global "SeriousError" stream.
    // Everything written while this object lives is one report of its stream.
    explicit GReportOutputStream(ReportStream* stream = nullptr);
    ~GReportOutputStream() override;
    GReportOutputStream(const GReportOutputStream&) = delete;
    GReportOutputStream& operator=(const GReportOutputStream&) = delete;

    int32_t Write(const void* buffer, int32_t size, int32_t count) override;
    // A log cannot go back: only a seek to where it already stands succeeds.
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t Tell() override { return mWritten; }

private:
    ReportStream* mpStream;
    std::unique_ptr<ReportBlock> mpBlock;
    int32_t mWritten = 0;
};
