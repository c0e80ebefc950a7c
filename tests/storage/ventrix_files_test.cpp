// The engine object's read error names the file as the current file manager finds it.
#include "engine/core/ventrix.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/simple_file_mgr.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

namespace {

TEST(VentrixFiles, ReadErrorsNameTheFileAsFoundOrAsGiven) {
    HeadlessSession session;
    TempDir dir;
    const std::string found = dir.Write("Data/Scene.DAT", "x");
    GSimpleFileMgr files;
    GFileMgr* previous = gFileMgr;
    TestEngine engine;
    engine.SetFileMgr(&files);
    EXPECT_EQ(gFileMgr, &files);
    engine.SetErrorFile((dir / "errors.txt").c_str());
    EXPECT_THROW(engine.ReportReadError((dir / "data/scene.dat").c_str()), int);
    engine.m_InFatalError = false; // a second fatal error would only be logged
    EXPECT_THROW(engine.ReportReadError("no/such/file.dat"), int);
    const auto& boxes = session.backend().ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Error reading " + found);
    EXPECT_EQ(boxes[1].text, "Error reading no/such/file.dat");
    engine.SetFileMgr(previous);
}

} // namespace
