/*
 * Turns a failed check into a log line, a message box and an action that follows the answer.
 * AssertionFailed calls EngineAssert, which logs first and then asks through ShowAssertionBox,
 * whose text comes from BuildAssertionText. EngineAssert returns true just for Retry, and
 * AssertionFailed answers that with SIGTRAP. The log, the box and the fatal error are all reached
 * through the ReportHost.
 */
#include "engine/core/assertion.h"

#include "engine/core/report_host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The size counts the terminating null, so the text may have 539 characters. The part before the
// footer ends at 473 at the latest, which is the cut at 470 plus three dots; the footer's 64
// characters bring that to 537.
constexpr size_t kTextBuffer = 540;
constexpr size_t kExpressionLimit = 473;
constexpr size_t kExpressionCut = 470;
constexpr const char* kFooter =
    "\n\n(Abort = quit app; Retry = debug; Ignore = continue execution)";

constexpr unsigned kAssertStyle = 0x2 /* abort/retry/ignore */ | 0x10 /* error icon */ |
                                  0x200 /* third button */ | 0x2000 /* task-modal */ |
                                  0x10000 /* foreground */;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;

} // namespace

std::string BuildAssertionText(const char* expression, const char* file, int line,
                               const char* title, const char* programPath) {
    std::string program = programPath != nullptr && *programPath != '\0'
                              ? std::string(programPath)
                              : std::string("<program name unknown>");
    // A long program path keeps its last 46 characters behind three dots, 49 in all, so the end
    // with the file name survives. The source file below keeps its first 49 instead, 52 with the
    // dots.
    if (program.size() > 49)
        program = "..." + program.substr(program.size() - 46);
    std::string fileName = file ? file : "";
    if (fileName.size() > 52)
        fileName = fileName.substr(0, 49) + "...";

    std::string middle = "\n\nProgram: " + program + "\nFile: " + fileName +
                         "\nLine: " + std::to_string(line) + "\n\nExpression: ";
    // The title is cut first so that the fixed parts, an expression of three dots and the
    // footer always fit the buffer.
    std::string titleText = title ? title : "";
    // The middle part has 39 fixed characters, up to 49 and 52 for the names and up to 11 for the
    // line number, so at least 319 remain for the title.
    const size_t room = kExpressionCut > middle.size() ? kExpressionCut - middle.size() : 0;
    if (titleText.size() > room)
        titleText.resize(room);

    std::string text = titleText + middle;
    const std::string expr = expression ? expression : "";
    if (text.size() + expr.size() > kExpressionLimit) {
        // With 400 characters so far and an expression of 100, 70 are kept and the dots bring the
        // text to 473.
        const size_t keep = kExpressionCut > text.size() ? kExpressionCut - text.size() : 0;
        text += expr.substr(0, keep);
        text += "...";
    } else {
        text += expr;
    }
    text += kFooter;
    if (text.size() > kTextBuffer - 1)
        text.resize(kTextBuffer - 1);
    return text;
}

int ShowAssertionBox(const char* expression, const char* file, int line, const char* title) {
    ReportHost& host = GetReportHost();
    const std::string program = host.GetProgramPath();
    const std::string text = BuildAssertionText(expression, file, line, title, program.c_str());
    return host.MessageBox(text.c_str(), "Ventrix", kAssertStyle);
}

bool EngineAssert(const char* expression, const char* file, int line, const char* title) {
    ReportHost& host = GetReportHost();
    if (!host.HasEngine())
        return false;
    // A check that fails while a fatal error is already being handled is passed over, so it
    // neither opens a box nor raises a second fatal error.
    if (host.IsHandlingFatal())
        return false;
    if (file != nullptr) {
        // Logged before the box, so the line is written whatever the answer is; snprintf cuts it
        // to fit the buffer.
        char buf[1200];
        std::snprintf(buf, sizeof buf, "%s in %s line %d, expr = %s\n", title ? title : "", file,
                      line, expression ? expression : "<not specified>");
        host.LogError(buf);
    }
    host.FlipToGdi();
    const int answer = ShowAssertionBox(expression, file, line, title);
    if (answer == kIdRetry)
        return true;
    // Only an explicit Ignore goes on: Abort, and a box that could not be shown, end the
    // program.
    if (answer != kIdIgnore)
        host.RaiseFatal(title ? title : "");
    return false;
}

void AssertionFailed(const char* expression, const char* file, int line, const char* title) {
    if (!GetReportHost().HasEngine()) {
        std::fprintf(stderr, "%s in %s line %d, expr = %s\n", title ? title : "", file ? file : "",
                     line, expression ? expression : "<not specified>");
        std::abort();
    }
    // Under a debugger the trap stops at the check; without one the crash journal takes it.
    if (EngineAssert(expression, file, line, title))
        std::raise(SIGTRAP);
}
