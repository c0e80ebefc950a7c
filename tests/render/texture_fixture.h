#pragma once
// A headless display for the texture tests: the engine object, the display driver object
// with a 565 screen (optionally a 3D device record), the texture seam installed, and a
// search-path file manager over a temporary directory where tests write the files they load.
#include "engine/display/display_state.h"
#include "engine/display/pixel_format.h"
#include "engine/display/render_device.h"
#include "engine/render/render_error.h"
#include "engine/render/render_hooks.h"
#include "engine/render/texture.h"
#include "engine/render/texture_table.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "tests/render/texture_stage.h"
#include "tests/support/headless_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tools/mul_tools/mul_writer.h"

#include <gtest/gtest.h>

#include <string>

class TextureFixture : public ::testing::Test, protected TextureStage {
protected:
    TextureFixture() { EXPECT_TRUE(displayMade); }

    void Write(const std::string& file, const std::string& bytes) { dir.Write(file, bytes); }

    static tools::MulPicture Filled(int width, int height, std::uint32_t color) {
        tools::MulPicture p{width, height, std::vector<std::uint8_t>(width * height * 3)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.Set(x, y, color);
        return p;
    }

    render::GTexture* Load(const char* name) {
        render::GTexture* texture =
            render::GetTexture(engine, render::LoadTexture(engine, name, true));
        EXPECT_NE(texture, nullptr);
        return texture;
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
};
