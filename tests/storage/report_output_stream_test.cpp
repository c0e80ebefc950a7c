// An object graph dumped into a log: a text persistence writer over a report stream.
#include "engine/storage/report_output_stream.h"

#include "engine/core/report_host.h"
#include "engine/core/report_stream.h"
#include "engine/storage/text_persist.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Supplies the directory for log files, so that the report lands in the test's temporary
// directory.
class LogDirHost : public ReportHost {
public:
    explicit LogDirHost(std::string dir) : mDir(std::move(dir)) {}
    std::string GetLogDirectory() override { return mDir; }
    std::string mDir;
};

// Binary mode keeps the "\r\n" line ends as written. A file that cannot be opened gives an empty
// text, and the checks on it then fail.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(ReportOutputStream, DumpsAWriterIntoOneReportOfItsStream) {
    TempDir dir;
    LogDirHost host(dir.Path());
    // The host is a local object, so it is unregistered again below before it goes out of scope.
    SetReportHost(&host);
    {
        ReportStream stream("Dump");
        stream.mAction = kReportLog;
        stream.mContent = kReportContent;
        stream.SetFilename("dump.log");
        GReportOutputStream out(&stream);
        {
            // The inner block ends the writer before the position is checked, and the outer one
            // ends the stream before the log is read.
            GTextPersistWriter writer(nullptr, out);
            writer.BeginSection("Objects");
            std::string value = "first";
            writer.PersistString("name", value);
            writer.EndSection();
        }
        // 13 bytes for the section line with its breaks and 14 for the value line make 27.
        EXPECT_EQ(out.Tell(),
                  static_cast<int32_t>(std::string("\r\n[Objects]\r\nname = first\r\n").size()));
        // Only a seek to the end works, since written text cannot be revisited.
        EXPECT_EQ(out.Seek(0, 2), 0);
        EXPECT_EQ(out.Seek(0, 0), -1);
        EXPECT_EQ(out.Rewind(), -1);
        EXPECT_EQ(out.Write("x", 0, 1), 0);
    }
    SetReportHost(nullptr);
    const std::string log = ReadFile(dir / "dump.log");
    EXPECT_NE(log.find("[Objects]"), std::string::npos) << log;
    EXPECT_NE(log.find("name = first"), std::string::npos) << log;
}

// With no stream attached, writes still report success and move the position.
TEST(ReportOutputStream, WithoutAStreamAndBeforeReportsAreReadyNothingIsWritten) {
    GReportOutputStream out;
    EXPECT_EQ(out.Write("abc", 1, 3), 3);
    EXPECT_EQ(out.Tell(), 3);
}
