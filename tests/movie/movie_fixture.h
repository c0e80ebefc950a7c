#pragma once
// Movie tests run on the headless display of the surface tests: a 565 screen, a search-path
// file manager over a temporary directory and the manual clock. Fake-decoder tests install a
// maker that hands out scripted decoders writing into one call log.
#include "engine/core/notify.h"
#include "engine/display/movie.h"
#include "platform/movie/fake_movie_decoder.h"
#include "tests/display/surface_fixture.h"

#include <memory>
#include <string>
#include <vector>

class CountingTarget : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

class MovieTest : public SurfaceTest {
protected:
    void TearDown() override {
        SetMovieDecoderMaker(nullptr);
        SurfaceTest::TearDown();
    }

    // Every decoder made from now on follows the script.
    void UseFake(const plat::FakeMovieScript& script) {
        mScript = script;
        SetMovieDecoderMaker([this] {
            ++mDecodersMade;
            return std::make_unique<plat::FakeMovieDecoder>(mScript, mLog);
        });
    }
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& entry : *mLog)
            n += entry == call;
        return n;
    }
    // A blank sprite to draw into; its handle.
    std::uint32_t MakeTarget(int width, int height) {
        return mEngine.CreateSprite("movie-target", width, height, 0);
    }
    std::uint16_t PixelAt(std::uint32_t sprite, int x, int y) {
        int pitch = 0;
        std::uint16_t* pixels = mEngine.LockSpritePixels(sprite, &pitch);
        const std::uint16_t value = pixels ? pixels[y * (pitch / 2) + x] : 0;
        mEngine.UnlockSpritePixels(sprite);
        return value;
    }
    void Tick(std::uint32_t ms) { mSession.clock().Advance(ms); }

    plat::FakeMovieScript mScript;
    std::shared_ptr<std::vector<std::string>> mLog = std::make_shared<std::vector<std::string>>();
    int mDecodersMade = 0;
    CountingTarget mTarget;
};
