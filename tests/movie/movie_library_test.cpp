// The movie decoder's libraries open when the first movie opens; a machine without them plays
// no movie and says which file is missing instead of failing to start or crashing.
#include "tests/app/log_host.h"
#include "tests/movie/movie_fixture.h"

#include "platform/movie/ffmpeg_library.h"
#include "platform/movie/movie_decoder.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

TEST(FfmpegLibraryTest, TheInstalledFilesGiveEveryFunction) {
    const plat::FfmpegLoad load = plat::LoadFfmpegLibrary(plat::FfmpegLibraryFiles());
    // Stops the test here on failure, because the checks below read through load.library.
    ASSERT_TRUE(load.library) << load.error;
    EXPECT_EQ(load.error, "");
// The list macro applies this to every function it names, so a function added to the list is
// checked without touching the test.
#define TQ5_EXPECT_FOUND(part, name) EXPECT_NE(load.library->name, nullptr) << #name;
    TQ5_FFMPEG_FUNCTIONS(TQ5_EXPECT_FOUND)
#undef TQ5_EXPECT_FOUND
}

TEST(FfmpegLibraryTest, AMissingFileOrFunctionIsNamedAndNothingIsGiven) {
    const std::vector<std::string> real = plat::FfmpegLibraryFiles();
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string named;
    };
    std::vector<std::string> missing = real;
    // Only one entry is replaced and the rest stay real, so the error can blame no other file.
    missing[plat::kAvCodec] = "libtq5-absent-codec.so.1";
    std::vector<std::string> wrong = real; // avutil where avformat belongs
    // This file exists and loads but lacks the wanted functions, which has to be told apart from a
    // missing file.
    wrong[plat::kAvFormat] = real[plat::kAvUtil];
    // `named` is only searched for within the error. Ending the second text at "avio_" leaves open
    // which function of that prefix is looked up first.
    const Case cases[] = {
        {"a missing file", missing, "libtq5-absent-codec.so.1"},
        {"a file without the functions", wrong, real[plat::kAvUtil] + " has no function avio_"},
        {"too few files", {real[plat::kAvUtil]}, "needs 5 library files, 1 were named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plat::FfmpegLoad load = plat::LoadFfmpegLibrary(c.files);
        EXPECT_FALSE(load.library);
        EXPECT_NE(load.error.find(c.named), std::string::npos) << load.error;
    }
}

TEST(FfmpegLibraryTest, ADecoderWithoutItsLibrariesRefusesEveryMovieAndSaysWhy) {
    std::vector<std::string> files = plat::FfmpegLibraryFiles();
    files[plat::kAvFormat] = "libtq5-absent-format.so.1";
    // A failed load does not stop the decoder from being made; the reason is kept and comes out
    // through GetOpenError after Open is refused.
    auto decoder = plat::MakeFfmpegMovieDecoder(plat::LoadFfmpegLibrary(files));
    const std::vector<std::uint8_t> bytes(4096, 0x5A);
    plat::NullMovieAudioSink sink;
    EXPECT_FALSE(decoder->Open(plat::MakeMemoryMovieSource(bytes.data(), bytes.size()), &sink));
    EXPECT_FALSE(decoder->IsOpen());
    EXPECT_FALSE(decoder->DoFrame());
    EXPECT_FALSE(decoder->UpdateSample());
    EXPECT_NE(decoder->GetOpenError().find("libtq5-absent-format.so.1"), std::string::npos);
    decoder->Close();
}

TEST_F(MovieTest, AMovieWithoutTheDecoderLibrariesIsReportedWithTheMissingFile) {
    std::vector<std::string> files = plat::FfmpegLibraryFiles();
    files[plat::kSwScale] = "libtq5-absent-scale.so.1";
    const plat::FfmpegLoad load = plat::LoadFfmpegLibrary(files);
    // The maker holds a reference to the local `load`, so it must not be called after this body;
    // TearDown replaces it.
    SetMovieDecoderMaker([&load] { return plat::MakeFfmpegMovieDecoder(load); });
    // The temporary stream closes at the end of this statement, so the file is complete before
    // OpenMovie reads it.
    std::ofstream(mDir / "intro.avi", std::ios::binary) << std::string(512, 'x');
    TempDir logs;
    LogHost host(logs.Path());
    // Installed only around the open, since `host` is a local and must not receive reports once
    // destroyed.
    SetReportHost(&host);
    const auto movie = OpenMovie("intro.avi");
    SetReportHost(nullptr);
    EXPECT_FALSE(movie);
    std::string text = host.Read();
    // Resource names are kept in capitals.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(text.find("movie 'intro.avi' cannot play"), std::string::npos) << text;
    EXPECT_NE(text.find("libtq5-absent-scale.so.1 cannot be loaded"), std::string::npos) << text;
}

TEST_F(MovieTest, AMovieFileThatIsNotThereMakesNoDecoder) {
    // The fake is here for its counter: zero decoders made shows that the file is looked up before
    // a decoder is asked for, with or without an extension.
    UseFake(plat::FakeMovieScript{});
    EXPECT_FALSE(OpenMovie("absent.avi"));
    EXPECT_FALSE(OpenMovie("absent"));
    EXPECT_EQ(mDecodersMade, 0);
}

} // namespace
