#include "engine/core/data_line_report.h"

#include "engine/core/report_mgr.h"

#include <cstdarg>
#include <cstdio>

void ReportDataLine(const char* file, int line, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    Report(kStreamSeriousError, 0, "%s, line %d: %s\n", file != nullptr ? file : "", line, what);
}
