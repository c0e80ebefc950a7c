// Movie containers through the players and the decoder: the first byte picks the player (by
// the file's extension) and the destination size, the rest is the file. Each input is opened,
// played for 30 updates on a clock that moves a frame's worth or more, asked for its times,
// and decoded once more straight into buffers with odd pitches and sizes.
#include "engine/display/display_state.h"
#include "engine/display/movie.h"
#include "engine/storage/file_mgr.h"
#include "engine/storage/path_file_mgr.h"
#include "fuzz/run_directory.h"
#include "platform/backend/headless/manual_clock.h"
#include "platform/display/display_device.h"
#include "platform/movie/movie_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Harness {
    Harness() {
        GDisplayState& d = GetDisplayState();
        plat::DisplayDevice::Create(nullptr, d.mDirectDraw);
        d.mScreenFormat = plat::PixelFormat::Rgb565();
        d.mScreenInfo = GetFormatInfo(d.mScreenFormat);
        files.AddSearchPathEntry(PathFileMgr::kMainList, directory.c_str(), 0,
                                 PathFileMgr::kUnindexed, false);
        files.RebuildSearchPaths();
        gFileMgr = &files;
    }

    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
        std::FILE* file = std::fopen((directory + "/" + name).c_str(), "wb");
        if (!file)
            std::abort();
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }

    plat::headless::ManualClock clock{1000};
    // The run's own directory, gone at exit.
    const std::string& directory = fuzz_support::Directory();
    PathFileMgr files;
};

// Plays decoded frames into buffers of other sizes and pitches.
void DecodeDirectly(const std::uint8_t* data, std::size_t size, std::uint8_t choice) {
    auto decoder = plat::MakeFfmpegMovieDecoder();
    plat::NullMovieAudioSink sink;
    if (!decoder->Open(plat::MakeMemoryMovieSource(data, size), (choice & 4) ? &sink : nullptr))
        return;
    const plat::MovieInfo info = decoder->GetInfo();
    const int width = info.width / 2 + 1;
    const int height = info.height * 2;
    const int pitch = width * 2 + (choice & 8 ? 6 : 0);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(pitch) * height);
    for (int i = 0; i < 8 && decoder->DoFrame(); ++i) {
        decoder->CopyToBuffer(buffer.data(), pitch, width, height,
                              (choice & 16) ? plat::MoviePixelFormat::k555
                                            : plat::MoviePixelFormat::k565);
        decoder->NextFrame();
    }
    decoder->Rewind();
    decoder->SetRunning(true);
    decoder->UpdateSample();
    decoder->Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    if (size < 1 || size > 256 * 1024)
        return 0;
    const std::uint8_t choice = data[0];
    const char* name = (choice & 1) ? "fuzz.bik" : "fuzz.avi";
    harness.Write(name, data + 1, size - 1);
    if (auto movie = OpenMovie(name)) {
        const GSize movieSize = movie->GetSize();
        if (choice & 2)
            movie->SetRect(GRect(0, 0, movieSize.cx * 2, movieSize.cy * 2));
        movie->Play(false, GNotification());
        for (int i = 0; i < 30 && movie->Update(); ++i) {
            movie->Draw(0);
            std::uint32_t position = 0, length = 0;
            movie->GetTimes(position, length);
            harness.clock.Advance(1 + (choice >> 5) * 40);
        }
        movie->Stop(false);
    }
    DecodeDirectly(data + 1, size - 1, choice);
    return 0;
}
