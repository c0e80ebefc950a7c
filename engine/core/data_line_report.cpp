#include "engine/core/data_line_report.h"

#include "engine/core/file_origin.h"
#include "engine/core/report_mgr.h"

#include <cstdarg>
#include <cstdio>

void ReportDataLine(const char* file, int line, const char* format, ...) {
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    // The archive the file came from follows: the entry's name alone does not say which file
    // on the disc to mend.
    Report(kStreamSeriousError, 0, "%s, line %d: %s%s\n", file != nullptr ? file : "", line, what,
           FoundFileNote(file).c_str());
}

std::string PrintableExcerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    for (const char c : text) {
        if (shown == limit)
            return out + "...";
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        }
        ++shown;
    }
    return out;
}
