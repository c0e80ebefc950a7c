#pragma once
// A headless display for surface and sprite tests: the engine object, a display driver object
// in the display state with a 565 screen (optionally a 3D device record with its texture
// formats), and a search-path file manager over a temporary directory, where tests write the
// images they load.
#include "engine/display/display_state.h"
#include "engine/display/render_device.h"
#include "engine/display/surface.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CapturingEngine : public TestEngine {
public:
    std::vector<std::string> logs;
    std::vector<std::string> errors;
    void LogV(const char* format, va_list args) override { logs.push_back(Format(format, args)); }
    void LogErrorV(const char* format, va_list args) override {
        errors.push_back(Format(format, args));
    }
    int MessageBox(const char*, const char*, unsigned) override { return 1; }
    bool Logged(const std::string& text) const {
        for (const auto& line : logs)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static std::string Format(const char* format, va_list args) {
        char text[2048];
        std::vsnprintf(text, sizeof text, format, args);
        return text;
    }
};

// A 24-bit image in memory: rows of B, G, R.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    std::uint8_t* At(int x, int y) { return &bgr[(static_cast<std::size_t>(y) * width + x) * 3]; }
    void Set(int x, int y, std::uint32_t color) { // 0x00BBGGRR
        std::uint8_t* p = At(x, y);
        p[0] = static_cast<std::uint8_t>(color >> 16);
        p[1] = static_cast<std::uint8_t>(color >> 8);
        p[2] = static_cast<std::uint8_t>(color);
    }
    // A pattern with every channel varying.
    static TestImage Pattern(int width, int height) {
        TestImage image{width, height, std::vector<std::uint8_t>(width * height * 3)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = image.At(x, y);
                p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
                p[1] = static_cast<std::uint8_t>(x * 5 + y * 71);
                p[2] = static_cast<std::uint8_t>(x * 13 ^ y * 29);
            }
        return image;
    }
};

// The image's bytes in a file format (format codes of the image writers).
std::string EncodeImage(const TestImage& image, int format, bool magic = true);

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adds the 3D device record with the texture formats (565, 4444 deep, 1555 shallow).
    GRenderDevice& AddTextureDevice();
    void WriteFile(const std::string& name, const std::string& bytes) { mDir.Write(name, bytes); }
    // A surface of that size and kind filled with the colour (0x00BBGGRR).
    static void MakeFilled(GSurface& surface, int width, int height, std::uint32_t color,
                           int kind = kKind565);

    HeadlessSession mSession;
    CapturingEngine mEngine;
    TempDir mDir;
    PathFileMgr mFiles;
    GFileMgr* mSavedFiles = nullptr;
};
