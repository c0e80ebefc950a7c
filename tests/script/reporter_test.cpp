/*
 * Checks how a report message is put together and formatted, how reporters count and reset, and
 * which messages reach the host's fatal call. FatalRecorder stands in for the host and keeps the
 * fatal texts. The host is installed by address and is a local object, so a test that sets it
 * clears it again before the object goes away.
 */
#include "engine/script/report_message.h"
#include "engine/script/reporter.h"

#include "engine/core/report_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FatalRecorder : public ReportHost {
public:
    ReportMgr* GetReadyReportMgr() override { return nullptr; }
    void RaiseFatal(const char* text) override { mFatals.push_back(text); }
    std::vector<std::string> mFatals;
};

TEST(VexilReporter, MessageFormatAndAppendSelectors) {
    ZReportMessage m(ZReport_Fatal, ZSource_Compiler);
    // Text is the part written to until a selector changes it, and going back to it appends: 'x'
    // and the later 'y' give 'xy'.
    m << "x" << ZPart_Location << "'a.vxl' (line " << 3 << ")" << ZPart_Text << "y";
    EXPECT_EQ(m.Format(), "TQ5 compiler fatal at 'a.vxl' (line 3)\nxy\n");
    // Clearing drops the kind and source too, so a fatal compiler message becomes a generic info.
    m << ZPart_Clear;
    EXPECT_EQ(m.Format(), "TQ5 <generic> info\n");
    ZReportMessage bare(ZReport_Warning, ZSource_Machine);
    EXPECT_EQ(bare.Format(), "TQ5 virtual machine warning\n");
}

TEST(VexilReporter, CountsByKindAndResetsOnlyAfterTrouble) {
    FatalRecorder host;
    SetReportHost(&host);
    ZBasicReporter r;
    // Five of these seven are counted; 7 and -1 are outside the known kinds and raise no counter.
    for (int kind : {0, 0, 1, 2, 3, 7, -1})
        r.Report(ZReportMessage(kind, ZSource_Launcher));
    EXPECT_EQ(r.mInfos, 2u);
    EXPECT_EQ(r.mWarnings, 1u);
    EXPECT_EQ(r.mErrors, 1u);
    EXPECT_EQ(r.mFatals, 1u);
    SetReportHost(nullptr);
    r.Reset();
    EXPECT_EQ(r.mInfos + r.mWarnings + r.mErrors + r.mFatals, 0u);

    r.Report(ZReportMessage(ZReport_Info, ZSource_Compiler));
    r.Reset(); // only infos: nothing to clear
    EXPECT_EQ(r.mInfos, 1u);

    ZReporter plain;
    plain.Report(ZReportMessage(ZReport_Warning, ZSource_Compiler));
    // Unlike ZBasicReporter, the plain reporter keeps its counts through a reset, even after a
    // warning.
    plain.Reset();
    EXPECT_EQ(plain.mWarnings, 1u);
    EXPECT_TRUE(plain.mPrintInfos);
}

TEST(VexilReporter, Summary) {
    EXPECT_EQ(ZReporter::Summary(0, "error"), "");
    EXPECT_EQ(ZReporter::Summary(1, "error"), "There was 1 error.\n");
    EXPECT_EQ(ZReporter::Summary(3, "warning"), "There were 3 warnings.\n");
}

} // namespace

namespace {

TEST(VexilReporter, BasicReporterSendsOnlyFatalsToTheFatalStream) {
    FatalRecorder host;
    SetReportHost(&host);
    ZBasicReporter r;
    ZReportMessage warn(ZReport_Warning, ZSource_Compiler);
    warn << "just a warning";
    r.Report(warn);
    ZReportMessage fatal(ZReport_Fatal, ZSource_Compiler);
    fatal << ZPart_Location << "'x' (line 1, col 2) <code>" << ZPart_Text
          << "parser stack overflow";
    r.Report(fatal);
    // Cleared before the ASSERT below, whose early return would otherwise leave a dead local
    // installed as the host.
    SetReportHost(nullptr);
    ASSERT_EQ(host.mFatals.size(), 1u);
    EXPECT_NE(host.mFatals[0].find("TQ5 compiler fatal at 'x' (line 1, col 2) <code>\n"
                                   "parser stack overflow"),
              std::string::npos)
        << host.mFatals[0];
    EXPECT_EQ(r.mWarnings, 1u);
    EXPECT_EQ(r.mFatals, 1u);
}

} // namespace
