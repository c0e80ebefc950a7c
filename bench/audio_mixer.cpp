// The sound mixer: nanoseconds per output frame for 8 to 64 voices with resampling, volume,
// pan and 3D gain, beside OpenAL Soft rendering the same voices through its loopback device.
// Also the update thread's CPU share when idle, and MP3 decoding beside libmpg123.
#include "bench/ratio_reporter.h"
#include "engine/audio/direct_sound_mgr.h"
#include "engine/audio/mpeg/mpeg_audio_decoder.h"
#include "engine/storage/simple_file_mgr.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/headless_audio.h"
#include "platform/audio/mixer.h"
#include "tools/wave_writer/wave_writer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <mpg123.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs three groups of measurements. The mixing pair builds the same looping voices for both
// mixers, renders blocks of kFrames stereo frames and turns the loop's wall time into counters
// through SetMixCounters. The idle benchmark compares process CPU time with wall time around a
// sleep, while the sound manager plays to a headless output. The decoding pair shares one MP3,
// encoded on first use by Mp3File. The main function must write the OpenAL configuration and set
// up mpg123 before any benchmark runs.
constexpr std::size_t kFrames = 1024;
constexpr std::uint32_t kOutRate = 44100;

// Answers bare mono samples with no WAVE header, as both a voice's ring and alBufferData take them
// here; the 64000 frames at 32000 Hz that the callers ask for last two seconds.
std::vector<std::uint8_t> Tone(std::uint32_t rate, std::uint32_t frames) {
    WaveFormat format;
    format.sampleRate = rate;
    format.channels = 1;
    return MakeTone(format, 330.0, frames, 0.3);
}

// Plain numbers, so the report shows them without a unit of its own: nanoseconds of wall time
// per output frame, and the share of one core (in percent) that mixing in real time at the
// output rate would take. Google Benchmark prints an inverted rate counter with a seconds
// suffix, which read as seconds where the value was nanoseconds.
void SetMixCounters(benchmark::State& state, double seconds) {
    const double frames = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
    // With no iterations there is nothing to divide by, and the counters stay unset.
    if (frames <= 0.0)
        return;
    const double secondsPerFrame = seconds / frames;
    state.counters["ns_per_frame"] = secondsPerFrame * 1e9;
    // At 10 ns per frame, one second of output takes 10e-9 * 44100 = 0.000441 s, so the share is
    // 0.0441 percent.
    state.counters["core_share_pct"] = secondsPerFrame * kOutRate * 100.0;
}

// The clock's origin is arbitrary, so only the difference of two calls means anything.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_MixerOurs(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const auto data = Tone(32000, 64000);
    std::vector<std::unique_ptr<plat::audio::Voice>> list;
    plat::audio::ListenerState listener;
    for (int i = 0; i < voices; ++i) {
        auto v = std::make_unique<plat::audio::Voice>();
        // Must describe what Tone made: mono 16-bit samples are 2 bytes a frame, and 32000 frames
        // a second make 64000 bytes a second.
        v->format = {1, 1, 32000, 64000, 2, 16};
        v->ring = data;
        v->playing = v->looping = true;
        // No step of 250 lands on the output rate: voice 56 has 44000 and voice 57 has 44250.
        v->frequency = 30000 + 250 * i; // every voice resampled
        // In hundredths of a decibel, as the peer's gain formula reads the same numbers: voice 0
        // at -300 is a factor of 10^-0.15, about 0.71.
        v->volume = -300 - 10 * i;
        v->pan = (i % 5 - 2) * 1000;
        v->has3D = true;
        // Voice 0 is about 5.8 units from the origin, and every voice lies between the minimum and
        // maximum distance.
        v->position = {static_cast<float>(i % 7 - 3), 0.0f, static_cast<float>(5 + i)};
        v->minDistance = 2.0f;
        v->maxDistance = 500.0f;
        list.push_back(std::move(v));
    }
    std::vector<std::int32_t> accum(2 * kFrames);
    std::vector<std::int16_t> out(2 * kFrames);
    const double start = WallSeconds();
    for (auto _ : state) {
        // All voices are summed into this one buffer, so sums left from the last pass would add to
        // the next. The 32-bit sums leave room for 64 full-scale 16-bit voices, and clipping comes
        // once, after the last voice.
        std::fill(accum.begin(), accum.end(), 0);
        for (auto& v : list)
            plat::audio::MixVoice(*v, listener, kOutRate, accum.data(), kFrames);
        plat::audio::ClipTo16(accum.data(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetMixCounters(state, WallSeconds() - start);
}

void BM_MixerOpenAL(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    // The loopback calls are an OpenAL extension, so they are looked up at run time and may be
    // absent.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render) {
        state.SkipWithError("no OpenAL loopback device");
        return;
    }
    ALCdevice* device = openLoopback(nullptr);
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                            ALC_SHORT_SOFT, ALC_FREQUENCY, static_cast<ALCint>(kOutRate),
                            ALC_MONO_SOURCES, 128,
                            // Our mixer clips and neither limits nor dithers.
                            ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    // A failed open gives a null device; it shares the error path below, which closes the device
    // only if there is one.
    ALCcontext* context = device ? alcCreateContext(device, attrs) : nullptr;
    if (!context) {
        state.SkipWithError("no OpenAL context");
        if (device)
            alcCloseDevice(device);
        return;
    }
    alcMakeContextCurrent(context);
    const auto data = Tone(32000, 64000);
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, data.data(), static_cast<ALsizei>(data.size()), 32000);
    std::vector<ALuint> sources(static_cast<std::size_t>(voices));
    alGenSources(voices, sources.data());
    for (int i = 0; i < voices; ++i) {
        const ALuint s = sources[static_cast<std::size_t>(i)];
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        // Pitch is relative to the buffer's own rate: voice 0 gets 30000 / 32000 = 0.9375, which
        // matches the frequency set in BM_MixerOurs.
        alSourcef(s, AL_PITCH, (30000.0f + 250.0f * i) / 32000.0f);
        alSourcef(s, AL_GAIN, std::pow(10.0f, (-300.0f - 10.0f * i) / 2000.0f));
        // OpenAL's default listener looks along negative z, so z changes sign to keep the sources
        // in front.
        alSource3f(s, AL_POSITION, static_cast<float>(i % 7 - 3), 0.0f, -(5.0f + i));
        alSourcef(s, AL_REFERENCE_DISTANCE, 2.0f);
        alSourcef(s, AL_MAX_DISTANCE, 500.0f);
        alSourcePlay(s);
    }
    std::vector<std::int16_t> out(2 * kFrames);
    const double start = WallSeconds();
    for (auto _ : state) {
        // The count is in frames, not samples: 1024 stereo frames fill the 2048 values of the
        // buffer.
        render(device, out.data(), static_cast<ALCsizei>(kFrames));
        benchmark::DoNotOptimize(out.data());
    }
    SetMixCounters(state, WallSeconds() - start);
    // Order matters: a buffer still attached to a source cannot be deleted, and the context must
    // be released before it is destroyed and its device closed.
    alDeleteSources(voices, sources.data());
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// Counts the CPU time of all threads in the process, which is how the update thread's work is seen
// from the main thread.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The update thread's share of one core while the main thread sleeps, with 0 or 64 sounds, on
// an output that mixes on demand or one that asks for frames every 46 ms (1024 frames at
// 22,050 Hz, as the program's SDL output does).
void BM_UpdateThreadIdle(benchmark::State& state) {
    plat::audio::SetOutputKind(plat::audio::OutputKind::Headless);
    plat::audio::GetHeadlessAudioConfig().periodMs = static_cast<std::uint32_t>(state.range(1));
    auto mgr = std::make_unique<GDirectSoundMgr>();
    mgr->SetDataRate(22050);
    mgr->Open();
    const int sounds = static_cast<int>(state.range(0));
    // An absolute path is a short enough sound name for the simple file manager.
    const char* path = "/tmp/tq5-bench-idle.wav";
    WaveFormat format;
    WriteFileBytes(path, MakeWave(format, MakeTone(format, 440.0, 22050, 0.3)));
    GSimpleFileMgr files;
    // The global points at a local object, so it must be set before the sounds are played and
    // cleared before this function returns.
    gFileMgr = &files;
    mgr->typeSettings[kSoundSFX] = SoundTypeSettings();
    for (int i = 0; i < sounds; ++i)
        mgr->PlaySound(kSoundSFX, path, 50.0f, true, 0, nullptr);
    double share = 0;
    for (auto _ : state) {
        const double cpu0 = ProcessCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu = ProcessCpuSeconds() - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        // 3 ms of CPU over a 300 ms sleep gives 1 percent. Each iteration overwrites the value, so
        // the last one is reported.
        share = cpu / wall * 100.0;
    }
    state.counters["core_share_pct"] = share;
    // Read from the manager while it still exists, so the report shows how many sounds were really
    // playing.
    state.counters["sounds"] = static_cast<double>(mgr->GetPlayingSounds().size());
    // Destroyed by hand while the file manager is still in place; at the end of the scope `files`,
    // declared later, would go first.
    mgr.reset();
    plat::audio::GetHeadlessAudioConfig().periodMs = 0;
    gFileMgr = nullptr;
    std::remove(path);
}

// Encodes ten seconds of stereo tone once per process and keeps the bytes for both decoders. An
// empty vector means that no file could be made, and the callers then skip.
std::vector<std::uint8_t>& Mp3File() {
    static std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> out;
        // A writable array, because mkdtemp replaces the X characters in place.
        char wav[] = "/tmp/tq5-bench-XXXXXX";
        if (!mkdtemp(wav))
            return out;
        const std::string dir = wav;
        WaveFormat format;
        format.sampleRate = 44100;
        format.channels = 2;
        WriteFileBytes(dir + "/in.wav", MakeWave(format, MakeTone(format, 440.0, 44100 * 10, 0.4)));
        const std::string cmd = "lame --quiet -b 128 '" + dir + "/in.wav' '" + dir + "/out.mp3'";
        if (std::system(cmd.c_str()) == 0) {
            std::FILE* f = std::fopen((dir + "/out.mp3").c_str(), "rb");
            std::uint8_t b[65536];
            std::size_t n = 0;
            while (f && (n = std::fread(b, 1, sizeof b, f)) > 0)
                out.insert(out.end(), b, b + n);
            if (f)
                std::fclose(f);
        }
        std::system(("rm -rf '" + dir + "'").c_str());
        return out;
    }();
    return bytes;
}

void BM_Mp3DecodeOurs(benchmark::State& state) {
    auto& mp3 = Mp3File();
    if (mp3.empty()) {
        state.SkipWithError("lame is needed");
        return;
    }
    for (auto _ : state) {
        MpegAudioDecoder* d = nullptr;
        MpegAudioDecoder::Create(&d);
        const int id = d->RegisterInputModule(&MpegAudioDecoder::MemoryInputModule());
        char name[64];
        // The input module gets the memory block as text, the size and address in hexadecimal:
        // 160000 bytes would begin "27100@". The bytes must stay in place while the decoder reads
        // them.
        std::snprintf(name, sizeof name, "%zx@%" PRIxPTR, mp3.size(),
                      reinterpret_cast<std::uintptr_t>(mp3.data()));
        d->SelectInput(name, id);
        d->OpenInput();
        while (d->DecodeFrame(nullptr) == 0) {
        }
        MpegAudioDecoder::Destroy(d);
    }
    // Each iteration decodes ten seconds of sound, so the rate is seconds of sound per second of
    // measured time: 0.05 s an iteration reads as 200.
    state.counters["x_real_time"] =
        benchmark::Counter(10.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Mp3DecodeMpg123(benchmark::State& state) {
    auto& mp3 = Mp3File();
    if (mp3.empty()) {
        state.SkipWithError("lame is needed");
        return;
    }
    for (auto _ : state) {
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0);
        mpg123_open_feed(h);
        // The whole file is fed at once, so the loop below ends when the decoder asks for more
        // input.
        mpg123_feed(h, mp3.data(), mp3.size());
        off_t num = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        int rc = 0;
        // A new format is announced as a status of its own before the samples, so it must not end
        // the loop.
        while ((rc = mpg123_decode_frame(h, &num, &audio, &bytes)) == MPG123_OK ||
               rc == MPG123_NEW_FORMAT) {
            benchmark::DoNotOptimize(audio);
        }
        mpg123_delete(h);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(10.0 * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_MixerOurs)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_MixerOpenAL)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
// The arguments are the number of sounds and the output period in milliseconds. The iterations are
// fixed because the body mostly sleeps, and a run sized by CPU time would repeat it very many
// times.
BENCHMARK(BM_UpdateThreadIdle)
    ->Args({0, 0})
    ->Args({64, 0})
    ->Args({64, 46})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3DecodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3DecodeMpg123)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // OpenAL Soft dithers 16-bit output and may pick a finer resampler unless its configuration
    // says otherwise, and reads that configuration once, at its first call: a file of our own
    // makes the peer interpolate linearly, as ours does, with neither dither nor limiter.
    char conf[] = "/tmp/tq5-bench-alsoft-XXXXXX";
    const int fd = mkstemp(conf);
    if (fd >= 0) {
        const char text[] =
            "[general]\ndither = false\noutput-limiter = false\nresampler = linear\n";
        // The terminating null is left out, and the file is used only if it was written in full.
        const bool written =
            write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
        close(fd);
        if (written)
            setenv("ALSOFT_CONF", conf, 1);
    }
    mpg123_init();
    // The result is held so that the configuration file can be removed after the last benchmark.
    const int result = RunWithRatios(argc, argv,
                                     {{"BM_MixerOurs/8", "BM_MixerOpenAL/8"},
                                      {"BM_MixerOurs/16", "BM_MixerOpenAL/16"},
                                      {"BM_MixerOurs/32", "BM_MixerOpenAL/32"},
                                      {"BM_MixerOurs/64", "BM_MixerOpenAL/64"},
                                      {"BM_Mp3DecodeOurs", "BM_Mp3DecodeMpg123"}});
    if (fd >= 0)
        std::remove(conf);
    return result;
}
