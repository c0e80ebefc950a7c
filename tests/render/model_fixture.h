#pragma once
// Models on disk for the render tests: a temporary directory served by a plain file manager
// as the current one, and an engine object whose fatal errors the tests catch.
#include "engine/render/model.h"
#include "engine/render/render_error.h"
#include "engine/render/render_hooks.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/model_tools/mod_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() {
        files.SetSearchPath(PathFileMgr::kMainList, dir.Path().c_str(), false);
        previous = gFileMgr;
        gFileMgr = &files;
        render::RenderHooks() = render::GRenderHooks{};
    }
    ~RenderFixture() override {
        gFileMgr = previous;
        render::RenderHooks() = render::GRenderHooks{};
    }

    // Writes "<name>.mod" and answers the name to load it by.
    std::string WriteModel(const std::string& name, const tools::ModelDesc& desc) {
        return Write(name + ".mod", tools::WriteModFile(desc));
    }
    std::string Write(const std::string& file, const std::string& bytes) {
        dir.Write(file, bytes);
        files.RebuildSearchPaths(); // the index must see the new file
        return file.substr(0, file.rfind('.'));
    }

    // Runs the call, which must end in a fatal error, and answers the text shown.
    template <class F> std::string FatalText(F&& call) {
        engine.m_InFatalError = false;
        try {
            call();
        } catch (int) {
        } catch (const render::GRenderFileError&) {
        }
        engine.m_InFatalError = false;
        const auto& boxes = session.backend().ShownBoxes();
        return boxes.empty() ? std::string("(no error)") : boxes.back().text;
    }

    HeadlessSession session;
    TempDir dir;
    // The file name a model of that name is read from (names are kept upper-cased).
    static std::string ModPath(const std::string& name) { return Upper(name) + ".mod"; }
    static std::string Upper(std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    PathFileMgr files;
    GFileMgr* previous = nullptr;
    TestEngine engine;
};
