#include "platform/backend/sdl/sdl_display.h"

#include "platform/backend/sdl/sdl_library.h"
#include "platform/backend/sdl/sdl_replay.h"
#include "platform/backend/sdl/sdl_window_ready.h"
#include "platform/display/surface.h"
#include "platform/os/window_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat::sdl {
namespace {

using Clock = std::chrono::steady_clock;

// With TQ5_DISPLAY_STATS set: how long the first frame took from the process's start, which
// renderer showed it and the memory in use, for choosing the default renderer.
void ReportFirstFrame(SDL_Renderer* renderer) {
    double uptime = 0.0, started = 0.0;
    if (FILE* f = std::fopen("/proc/uptime", "r")) {
        if (std::fscanf(f, "%lf", &uptime) != 1)
            uptime = 0.0;
        std::fclose(f);
    }
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
        char buffer[1024] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        // Field 22 (start time in clock ticks) counts from after the command's closing ")".
        const char* p = std::strrchr(buffer, ')');
        for (int field = 2; p && field < 22 && p < buffer + n; ++field)
            p = std::strchr(p + 1, ' ');
        if (p)
            started = std::strtod(p + 1, nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    long rssKb = 0, peakKb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "VmRSS: %ld", &rssKb);
            std::sscanf(line, "VmHWM: %ld", &peakKb);
        }
        std::fclose(f);
    }
    SDL_RendererInfo info{};
    Sdl().SDL_GetRendererInfo(renderer, &info);
    std::fprintf(
        stderr,
        "tq5: first frame %.0f ms after start, renderer %s, %ld KB resident (peak %ld KB)\n",
        (uptime - started) * 1000.0, info.name ? info.name : "?", rssKb, peakKb);
}

class SdlDisplayHost : public DisplayHost {
public:
    explicit SdlDisplayHost(SdlReplay* replay) : mReplay(replay) {
        SDL_DisplayMode desktop{};
        if (Sdl().SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            desktop.w = 1024;
            desktop.h = 768;
            desktop.refresh_rate = 60;
        }
        mSystem.desktop = {desktop.w, desktop.h, 16};
        mSystem.refreshRate = desktop.refresh_rate > 0 ? desktop.refresh_rate : 60;
        DisplayDriverDesc driver = MakePrimaryDriver(desktop.w, desktop.h);
        // The desktop's sizes, each once, in SDL's order.
        std::vector<DisplayModeSize> modes;
        const int count = Sdl().SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode{};
            if (Sdl().SDL_GetDisplayMode(0, i, &mode) != 0)
                continue;
            const DisplayModeSize size{mode.w, mode.h, 16};
            if (std::find(modes.begin(), modes.end(), size) == modes.end())
                modes.push_back(size);
        }
        // Smaller classic sizes are shown scaled, so every one of them is offered too.
        for (const DisplayModeSize& size : driver.modes)
            if (std::find(modes.begin(), modes.end(), size) == modes.end())
                modes.push_back(size);
        driver.modes = modes;
        mSystem.drivers.push_back(driver);
        mPeriod = std::chrono::microseconds(1000000 / mSystem.refreshRate);
    }

    ~SdlDisplayHost() override { Drop(); }

    void Show(Surface& primary) override {
        WindowState* owner = primary.ClipperWindow();
        auto* window = owner ? static_cast<SDL_Window*>(owner->native) : nullptr;
        if (!window)
            return;
        // Nothing of a hidden window reaches the screen, and showing it exposes it, which
        // blanks it and redraws the whole frame: a frame drawn before then would cost its
        // conversion and a round trip to the display server for nothing. A replay presents
        // every frame, as its shots are read back from what was presented.
        if (!mReplay && (Sdl().SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN))
            return;
        const SurfaceMemory view = primary.ReadMemory();
        // A full-screen flip chain is the whole display; a window's primary is the desktop,
        // of which the window shows its client area.
        SDL_Rect src{0, 0, view.width, view.height};
        if (!(primary.GetCaps() & DDSCAPS_FLIP)) {
            const Rect& c = owner->clientRect;
            const SDL_Rect client{c.left, c.top, c.Width(), c.Height()};
            if (!Sdl().SDL_IntersectRect(&client, &src, &src))
                return;
        }
        if (!Prepare(window, primary, src.w, src.h))
            return;
        // A game standing still presents the same pixels frame after frame: the window already
        // shows them, and converting and sending them again would be most of what such a frame
        // costs. A replay presents every frame, since its shots are read back from it.
        int outW = 0, outH = 0;
        Sdl().SDL_GetRendererOutputSize(mRenderer, &outW, &outH);
        if (!mReplay) {
            if (!NoteChangedRows(primary, src, outW, outH))
                return;
            // What moves in a still room (a figure's breathing, the pointer, a caption fading)
            // is a few rows of the frame: only those are converted and sent.
            if (ShowChangedRows(window, primary, src, outW, outH)) {
                Shown(window);
                return;
            }
        }
        if (!MakeTexture()) {
            mShownValid = false;
            return;
        }
        // The texture holds the shown part alone: a window's primary is the size of the
        // desktop, most of which the window never shows.
        const SDL_Rect shown{0, 0, src.w, src.h};
        const std::uint8_t* first =
            view.bits + static_cast<std::ptrdiff_t>(src.y) * view.pitch + src.x * 2;
        if (const GammaRamp* gamma = primary.ActiveGamma()) {
            BuildGammaTable(*gamma, view.format);
            mConverted.resize(static_cast<std::size_t>(src.w) * src.h);
            for (int y = 0; y < src.h; ++y)
                ConvertRow(first, view.pitch, src.w, y);
            Sdl().SDL_UpdateTexture(mTexture, &shown, mConverted.data(), src.w * 2);
        } else {
            Sdl().SDL_UpdateTexture(mTexture, &shown, first, view.pitch);
        }
        // Scaled to fit with the aspect kept; the rest is black.
        SDL_Rect dst{0, 0, outW, outH};
        if (static_cast<std::int64_t>(outW) * src.h > static_cast<std::int64_t>(outH) * src.w) {
            dst.w = static_cast<int>(static_cast<std::int64_t>(outH) * src.w / src.h);
            dst.x = (outW - dst.w) / 2;
        } else {
            dst.h = static_cast<int>(static_cast<std::int64_t>(outW) * src.h / src.w);
            dst.y = (outH - dst.h) / 2;
        }
        Sdl().SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        Sdl().SDL_RenderClear(mRenderer);
        Sdl().SDL_RenderCopy(mRenderer, mTexture, &shown, &dst);
        if (mReplay)
            mReplay->Shown(mRenderer);
        Sdl().SDL_RenderPresent(mRenderer);
        Shown(window);
    }

    // The window lost what it showed (exposed after being covered): the next frame is sent
    // whole, even when its pixels have not changed.
    void ForgetShown() { mShownValid = false; }

    void WaitForRefresh() override {
        ++mRefreshWaits;
        if (mReplay) {
            mReplay->Refresh();
            return;
        }
        const auto now = Clock::now();
        if (mNextRefresh < now - mPeriod)
            mNextRefresh = now;
        mNextRefresh += mPeriod;
        std::this_thread::sleep_until(mNextRefresh);
    }

private:
    // Whether any of these pixels differ from what the window shows, at this size; the rows
    // that do are kept as the ones it is about to show, and their runs in mChanged (a window
    // that shows nothing valid yet changes whole).
    bool NoteChangedRows(Surface& primary, const SDL_Rect& src, int outW, int outH) {
        const SurfaceMemory view = primary.ReadMemory();
        const std::size_t row = static_cast<std::size_t>(src.w) * 2;
        const std::uint8_t* first =
            view.bits + static_cast<std::ptrdiff_t>(src.y) * view.pitch + src.x * 2;
        const GammaRamp* gamma = primary.ActiveGamma();
        // Rows nobody wrote since the last frame still hold what the window shows.
        const Surface::RowSpan written = primary.TakeWrittenRows();
        const bool valid = mShownValid && mShownX == src.x && mShownY == src.y &&
                           mShownW == src.w && mShownH == src.h && mShownOutW == outW &&
                           mShownOutH == outH && mShownHadGamma == (gamma != nullptr) &&
                           (gamma == nullptr ||
                            (mShownRamp.red == gamma->red && mShownRamp.green == gamma->green &&
                             mShownRamp.blue == gamma->blue));
        mShown.resize(static_cast<std::size_t>(src.w) * src.h);
        mChanged.clear();
        auto* kept = reinterpret_cast<std::uint8_t*>(mShown.data());
        const int top = valid ? std::max(written.top - src.y, 0) : 0;
        const int bottom = valid ? std::min(written.bottom - src.y, src.h) : src.h;
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* in = first + static_cast<std::ptrdiff_t>(y) * view.pitch;
            std::uint8_t* out = kept + static_cast<std::size_t>(y) * row;
            if (valid && std::memcmp(out, in, row) == 0)
                continue;
            std::memcpy(out, in, row);
            // Runs a few rows apart are sent as one: each run is a request to the display
            // server of its own.
            if (!mChanged.empty() && y - mChanged.back().bottom <= kRowsJoined)
                mChanged.back().bottom = y + 1;
            else
                mChanged.push_back(RowRun{y, y + 1});
        }
        mShownValid = true;
        mShownX = src.x;
        mShownY = src.y;
        mShownW = src.w;
        mShownH = src.h;
        mShownOutW = outW;
        mShownOutH = outH;
        mShownHadGamma = gamma != nullptr;
        if (gamma != nullptr)
            mShownRamp = *gamma;
        return !mChanged.empty();
    }

    // Converts and sends the changed rows straight to the window's own pixels, when SDL's
    // software renderer draws into them unscaled: the renderer would clear the whole window,
    // convert the whole frame and send all of it. The same blit converts the pixels that the
    // renderer's copy would. False when the frame has to go through the renderer.
    bool ShowChangedRows(SDL_Window* window, Surface& primary, const SDL_Rect& src, int outW,
                         int outH) {
        if (!mSoftwareRenderer || outW != src.w || outH != src.h)
            return false;
        SDL_Surface* target = Sdl().SDL_GetWindowSurface(window);
        if (target == nullptr || target->w != src.w || target->h != src.h)
            return false;
        const SurfaceMemory view = primary.ReadMemory();
        const std::uint8_t* first =
            view.bits + static_cast<std::ptrdiff_t>(src.y) * view.pitch + src.x * 2;
        const void* pixels = first;
        int pitch = view.pitch;
        if (const GammaRamp* gamma = primary.ActiveGamma()) {
            BuildGammaTable(*gamma, view.format);
            mConverted.resize(static_cast<std::size_t>(src.w) * src.h);
            for (const RowRun& run : mChanged)
                for (int y = run.top; y < run.bottom; ++y)
                    ConvertRow(first, view.pitch, src.w, y);
            pixels = mConverted.data();
            pitch = src.w * 2;
        }
        SDL_Surface* frame = Sdl().SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<void*>(pixels), src.w, src.h, 16, pitch, mTextureFormat);
        if (frame == nullptr)
            return false;
        mRects.clear();
        for (const RowRun& run : mChanged) {
            SDL_Rect from{0, run.top, src.w, run.bottom - run.top};
            SDL_Rect to = from;
            Sdl().SDL_UpperBlit(frame, &from, target, &to);
            mRects.push_back(from);
        }
        Sdl().SDL_FreeSurface(frame);
        Sdl().SDL_UpdateWindowSurfaceRects(window, mRects.data(), static_cast<int>(mRects.size()));
        return true;
    }

    // One row of the shown part through the gamma table into mConverted.
    void ConvertRow(const std::uint8_t* first, int pitch, int width, int y) {
        const auto* in =
            reinterpret_cast<const std::uint16_t*>(first + static_cast<std::ptrdiff_t>(y) * pitch);
        std::uint16_t* out = &mConverted[static_cast<std::size_t>(y) * width];
        for (int x = 0; x < width; ++x)
            out[x] = mGammaTable[in[x]];
    }

    // What every frame that reached the window does after it.
    void Shown(SDL_Window* window) {
        if (++mShownFrames == 1 && std::getenv("TQ5_DISPLAY_STATS"))
            ReportFirstFrame(mRenderer);
        if (!mAnnounced)
            mAnnounced = AnnounceShownWindow(window);
    }

    bool Prepare(SDL_Window* window, const Surface& primary, int width, int height) {
        if (window != mWindow) {
            Drop();
            mWindow = window;
            mRenderer = GetWindowRenderer(window);
            if (!mRenderer)
                return false;
            SDL_RendererInfo info{};
            mSoftwareRenderer = Sdl().SDL_GetRendererInfo(mRenderer, &info) == 0 &&
                                info.name != nullptr && std::strcmp(info.name, "software") == 0;
        }
        const std::uint32_t format =
            primary.Format().greenMask == 0x07E0 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
        if (!mSized || mTextureWidth != width || mTextureHeight != height ||
            mTextureFormat != format) {
            // The texture is made when a frame goes through the renderer: frames sent straight
            // to the window's pixels need none.
            if (mTexture)
                Sdl().SDL_DestroyTexture(mTexture);
            mTexture = nullptr;
            mSized = true;
            mShownValid = false;
            mTextureWidth = width;
            mTextureHeight = height;
            mTextureFormat = format;
        }
        return true;
    }

    bool MakeTexture() {
        if (!mTexture)
            mTexture =
                Sdl().SDL_CreateTexture(mRenderer, mTextureFormat, SDL_TEXTUREACCESS_STREAMING,
                                        mTextureWidth, mTextureHeight);
        return mTexture != nullptr;
    }

    void BuildGammaTable(const GammaRamp& ramp, const PixelFormat& format) {
        if (mGammaBuilt && ramp.red == mGammaRamp.red && ramp.green == mGammaRamp.green &&
            ramp.blue == mGammaRamp.blue && format == mGammaFormat)
            return;
        mGammaRamp = ramp;
        mGammaFormat = format;
        mGammaBuilt = true;
        mGammaTable.resize(65536);
        const bool is565 = format.greenMask == 0x07E0;
        const int greenBits = is565 ? 6 : 5;
        for (std::uint32_t p = 0; p < 65536; ++p) {
            const std::uint32_t r5 = (p >> (is565 ? 11 : 10)) & 31;
            const std::uint32_t g = (p >> 5) & ((1u << greenBits) - 1);
            const std::uint32_t b5 = p & 31;
            const std::uint32_t r8 = (r5 << 3) | (r5 >> 2);
            const std::uint32_t g8 = is565 ? ((g << 2) | (g >> 4)) : ((g << 3) | (g >> 2));
            const std::uint32_t b8 = (b5 << 3) | (b5 >> 2);
            const std::uint32_t r = ramp.red[r8] >> 11;
            const std::uint32_t gg = ramp.green[g8] >> (16 - greenBits);
            const std::uint32_t b = ramp.blue[b8] >> 11;
            mGammaTable[p] = static_cast<std::uint16_t>((r << (is565 ? 11 : 10)) | (gg << 5) | b);
        }
    }

public:
    // Lets go of the window's texture; the renderer stays with its window.
    void Drop() {
        if (mTexture)
            Sdl().SDL_DestroyTexture(mTexture);
        mTexture = nullptr;
        mSized = false;
        mRenderer = nullptr;
        mSoftwareRenderer = false;
        mWindow = nullptr;
        mShownValid = false;
    }
    SDL_Window* Window() const { return mWindow; }

private:
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    bool mSized = false;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    std::uint32_t mTextureFormat = 0;
    std::vector<std::uint16_t> mConverted;
    std::vector<std::uint16_t> mGammaTable;
    GammaRamp mGammaRamp;
    PixelFormat mGammaFormat;
    bool mGammaBuilt = false;
    bool mAnnounced = false;
    // The pixels the window shows, as the primary held them, and what they were shown with.
    std::vector<std::uint16_t> mShown;
    // The runs of rows of the last frame that differed from the one before, and their
    // rectangles as sent.
    struct RowRun {
        int top;
        int bottom;
    };
    static constexpr int kRowsJoined = 8;
    std::vector<RowRun> mChanged;
    std::vector<SDL_Rect> mRects;
    bool mSoftwareRenderer = false;
    bool mShownValid = false;
    int mShownX = 0;
    int mShownY = 0;
    int mShownW = 0;
    int mShownH = 0;
    int mShownOutW = 0;
    int mShownOutH = 0;
    bool mShownHadGamma = false;
    GammaRamp mShownRamp;
    SdlReplay* mReplay;
    Clock::duration mPeriod{};
    Clock::time_point mNextRefresh{};
};

} // namespace

std::unique_ptr<DisplayHost> CreateSdlDisplayHost(SdlReplay* replay) {
    return std::make_unique<SdlDisplayHost>(replay);
}

SDL_Renderer* GetWindowRenderer(SDL_Window* window) {
    if (!window)
        return nullptr;
    if (SDL_Renderer* existing = Sdl().SDL_GetRenderer(window))
        return existing;
    const char* wanted = std::getenv("TQ5_RENDERER");
    const bool software = !wanted || !*wanted || std::strcmp(wanted, "software") == 0;
    Sdl().SDL_SetHint(SDL_HINT_RENDER_DRIVER, software ? "software" : wanted);
    // The software renderer draws into the window's surface; without this SDL would back that
    // surface with an accelerated renderer of its own and load the GL stack after all.
    if (software)
        Sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_Renderer* renderer = Sdl().SDL_CreateRenderer(window, -1, 0);
    if (!renderer)
        std::fprintf(stderr, "tq5: no renderer for the window: %s\n", Sdl().SDL_GetError());
    return renderer;
}

void ForgetShownFrame(DisplayHost* host) {
    if (auto* sdlHost = dynamic_cast<SdlDisplayHost*>(host))
        sdlHost->ForgetShown();
}

void ForgetWindow(DisplayHost* host, SDL_Window* window) {
    if (auto* sdlHost = dynamic_cast<SdlDisplayHost*>(host); sdlHost && sdlHost->Window() == window)
        sdlHost->Drop();
    if (SDL_Renderer* renderer = Sdl().SDL_GetRenderer(window))
        Sdl().SDL_DestroyRenderer(renderer);
}

} // namespace plat::sdl
