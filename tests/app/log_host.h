#pragma once
// A report host whose serious errors go to "errors.log" in a directory of the test's, read back
// as text.
#include "engine/core/report_host.h"
#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"

#include <fstream>
#include <sstream>
#include <string>

class LogHost : public ReportHost {
public:
    explicit LogHost(std::string dir) : mDir(std::move(dir)) {}
    ReportMgr* GetReadyReportMgr() override { return &mMgr; }
    std::string GetErrorFilePath() override { return "errors.log"; }
    std::string GetLogDirectory() override { return mDir; }
    std::string Read() {
        mMgr.mStreams.clear(); // closes the files
        std::ifstream in(mDir + "/errors.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string mDir;
    ReportMgr mMgr;
};
