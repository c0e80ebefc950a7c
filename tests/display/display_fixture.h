#pragma once
// A headless engine with a window and the display code installed; log lines and message boxes
// are kept for the test to read, and the display is taken down at the end.
#include "engine/core/display_services.h"
#include "engine/core/main_window.h"
#include "engine/display/display_setup.h"
#include "engine/display/display_state.h"
#include "engine/display/mouse_painter.h"
#include "platform/display/display_host.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"
#include "tests/support/headless_session.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class LoggingEngine : public TestEngine {
public:
    std::vector<std::string> errors; // LogError lines
    std::vector<std::string> logs;   // Log lines

    void LogErrorV(const char* format, va_list args) override {
        errors.push_back(Format(format, args));
    }
    void LogV(const char* format, va_list args) override { logs.push_back(Format(format, args)); }

    bool HasError(const std::string& line) const {
        return std::find(errors.begin(), errors.end(), line) != errors.end();
    }
    bool HasLog(const std::string& line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

private:
    static std::string Format(const char* format, va_list args) {
        char text[2048];
        std::vsnprintf(text, sizeof text, format, args);
        return text;
    }
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallDisplayServices();
        plat::WindowClass wc;
        wc.name = "DisplayTestWindow";
        wc.proc = plat::DefWindowProc;
        plat::RegisterClass(wc);
        engine = std::make_unique<LoggingEngine>();
        engine->m_Window =
            plat::CreateWindowEx(0, "DisplayTestWindow", "Display", 0, 0, 0, 640, 480);
    }

    void TearDown() override {
        if (engine)
            engine->ShutdownDisplay();
        engine.reset();
        GetDisplayState() = GDisplayState{};
        SetDisplayServices(nullptr);
        // The pointer's position is the process's: the next test starts where a run starts,
        // not over whatever this test moved it to (a button there would start hovered).
        GMouse::Get().OnMouseMove(GPoint());
    }

    plat::DisplayHost& host() { return plat::GetBackend().Display(); }
    plat::DisplaySystem& system() { return host().System(); }

    // Asks for the display and starts it.
    void Start(int kind, int width, int height, bool fullScreen) {
        engine->m_DisplayMode.mRendererKind = kind;
        engine->m_DisplayMode.mWidth = width;
        engine->m_DisplayMode.mHeight = height;
        engine->m_DisplayMode.mFullScreen = fullScreen ? 1 : 0;
        engine->InitDisplay();
        engine->m_Ready = true;
    }

    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& box : session.backend().ShownBoxes())
            texts.push_back(box.text);
        return texts;
    }

    HeadlessSession session;
    std::unique_ptr<LoggingEngine> engine;
};
