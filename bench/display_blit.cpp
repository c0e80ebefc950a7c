// The display layer's hot paths beside the plain memory operations of the same bytes: a
// full-screen colour fill (memset), a full-screen copy (memcpy), and presenting a 640 x 480
// frame through SDL's software renderer into a window texture (memcpy of the frame).
#include "bench/ratio_reporter.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/display/display_device.h"
#include "platform/display/display_host.h"
#include "platform/os/backend.h"
#include "platform/os/message_queue.h"
#include "platform/os/window.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Sets the surface fill, surface copy and frame present against memset and memcpy of one frame's
// bytes. Setup stands outside the timing loops, so they hold little but the call under test, and
// the benchmarks report bytes as iterations times kBytes to make the figures comparable. The fill
// and copy work on system-memory surfaces from MakePlain and need no window. The present case
// installs a backend, then builds class, window, device and flip chain on it, and takes them down
// in reverse.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Two bytes a pixel: 640 x 480 x 2 = 614,400. The cast on the first factor makes the whole product
// a size_t.
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 2;

std::shared_ptr<plat::Surface> MakePlain(plat::DisplayDevice& device) {
    plat::SurfaceDesc desc;
    desc.caps = plat::DDSCAPS_OFFSCREENPLAIN | plat::DDSCAPS_SYSTEMMEMORY;
    desc.width = kWidth;
    desc.height = kHeight;
    std::shared_ptr<plat::Surface> surface;
    device.CreateSurface(desc, surface);
    return surface;
}

void BM_SurfaceFill(benchmark::State& state) {
    std::unique_ptr<plat::DisplayDevice> device;
    plat::DisplayDevice::Create(nullptr, device);
    auto surface = MakePlain(*device);
    plat::BltFx fx;
    std::uint32_t color = 0;
    for (auto _ : state) {
        // A new 16-bit colour each pass: 1, 2, up to 65,535, then 0 again.
        fx.fillColor = ++color & 0xFFFF;
        surface->Blt(nullptr, nullptr, nullptr, plat::DDBLT_COLORFILL, &fx);
        benchmark::DoNotOptimize(surface->Memory().bits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_Memset(benchmark::State& state) {
    // The vector zeroes its bytes here, so the first touch of its memory falls outside the timing.
    std::vector<std::uint8_t> buffer(kBytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(buffer.data(), ++value & 0xFF, buffer.size());
        // Makes the written bytes count as used; without it the compiler could drop the memset.
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_SurfaceCopy(benchmark::State& state) {
    std::unique_ptr<plat::DisplayDevice> device;
    plat::DisplayDevice::Create(nullptr, device);
    auto from = MakePlain(*device);
    auto to = MakePlain(*device);
    for (auto _ : state) {
        // Null rectangles on two surfaces of one size: a whole-surface copy with no scaling.
        to->Blt(nullptr, from.get(), nullptr, plat::DDBLT_WAIT, nullptr);
        benchmark::DoNotOptimize(to->Memory().bits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

// A 640 x 480 full-screen flip chain shown in an SDL window (the dummy video driver when no
// display is set), without waiting for the refresh.
void BM_PresentFrame(benchmark::State& state) {
    std::string error;
    auto backend = plat::sdl::CreateSdlBackend("BenchDisplay", &error);
    if (!backend) {
        state.SkipWithError(("no SDL video: " + error).c_str());
        return;
    }
    // Must come before the window and device calls below, which take no backend argument and rely
    // on the installed one.
    plat::SetBackend(std::move(backend));
    {
        plat::WindowClass wc;
        wc.name = "BenchDisplay";
        wc.proc = plat::DefWindowProc;
        plat::RegisterClass(wc);
        plat::HWND window =
            plat::CreateWindowEx(0, "BenchDisplay", "bench", 0, 0, 0, kWidth, kHeight);
        plat::ShowWindow(window, plat::SW_SHOW);
        std::unique_ptr<plat::DisplayDevice> device;
        plat::DisplayDevice::Create(nullptr, device);
        // DirectDraw's order: exclusive full-screen level first, then the mode, then the flipping
        // primary surface.
        device->SetCooperativeLevel(window, plat::DDSCL_FULLSCREEN | plat::DDSCL_EXCLUSIVE);
        device->SetDisplayMode(kWidth, kHeight, 16);
        plat::SurfaceDesc desc;
        desc.caps = plat::DDSCAPS_PRIMARYSURFACE | plat::DDSCAPS_FLIP | plat::DDSCAPS_COMPLEX;
        desc.backBufferCount = 1;
        std::shared_ptr<plat::Surface> primary;
        device->CreateSurface(desc, primary);
        primary->SetClipperWindow(window);
        // Nothing is drawn between flips, so the time is that of presenting alone.
        for (auto _ : state)
            primary->Flip(nullptr, plat::DDFLIP_NOVSYNC);
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
        // The surface goes before its device, and the device before the window it was bound to.
        primary.reset();
        device.reset();
        plat::DestroyWindow(window);
        plat::UnregisterClass("BenchDisplay");
    }
    // Comes after the block, when the window and device that used the backend are gone.
    plat::SetBackend(nullptr);
}

BENCHMARK(BM_SurfaceFill);
BENCHMARK(BM_Memset);
BENCHMARK(BM_SurfaceCopy);
BENCHMARK(BM_Memcpy);
// The fixed count becomes part of the reported name, so main must spell it "/iterations:300";
// change both together.
BENCHMARK(BM_PresentFrame)->Iterations(300);

} // namespace

int main(int argc, char** argv) {
    // Runs before any benchmark can start SDL video. The final 0 keeps an SDL_VIDEODRIVER that is
    // already set.
    if (!std::getenv("DISPLAY"))
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    return RunWithRatios(argc, argv,
                         {{"BM_SurfaceFill", "BM_Memset"},
                          {"BM_SurfaceCopy", "BM_Memcpy"},
                          {"BM_PresentFrame/iterations:300", "BM_Memcpy"}});
}
