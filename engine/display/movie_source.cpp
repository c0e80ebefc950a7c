/*
 * Feeds a movie decoder from an engine file and brings its pictures into engine surfaces. The
 * source object owns an open file handle and passes reads and seeks on to the file manager. The
 * surface a player makes here is later the target of CopyMovieFrame, which takes the pixel layout
 * from that surface.
 */
#include "engine/display/movie_source.h"

#include "engine/display/surface.h"
#include "engine/storage/file_mgr.h"
#include "platform/display/surface.h"

#include <climits>

namespace {

// Holds the file manager by reference, so the manager must outlive the source, whose destructor
// still closes the file through it.
class GFileMovieSource : public plat::MovieSource {
public:
    GFileMovieSource(GFileMgr& files, std::uint32_t file) : mFiles(files), mFile(file) {}
    ~GFileMovieSource() override { mFiles.Close(mFile); }

    int Read(void* buffer, int size) override {
        const std::int32_t n = mFiles.Read(mFile, buffer, 1, size);
        return n < 0 ? -1 : n;
    }

    std::int64_t Seek(std::int64_t offset, int origin) override {
        // The file manager takes 32-bit offsets; a larger one would be cut to a wrong position.
        if (offset < INT32_MIN || offset > INT32_MAX)
            return -1;
        if (mFiles.Seek(mFile, static_cast<std::int32_t>(offset), origin) < 0)
            return -1;
        return mFiles.Tell(mFile);
    }

    std::int64_t GetSize() override { return mFiles.GetSize(mFile); }

private:
    GFileMgr& mFiles;
    std::uint32_t mFile;
};

} // namespace

std::unique_ptr<plat::MovieSource> OpenMovieSource(const char* name) {
    if (!gFileMgr || !name)
        return nullptr;
    std::uint32_t file = 0;
    gFileMgr->Open(file, name, GFileMgr::kModeRead);
    if (file == 0)
        return nullptr;
    return std::make_unique<GFileMovieSource>(*gFileMgr, file);
}

std::unique_ptr<GSurface> MakeMovieSurface(int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    auto surface = std::make_unique<GSurface>();
    if (!surface->Create(width, height, kKindScreen, 0, 0))
        return nullptr;
    return surface;
}

bool CopyMovieFrame(plat::MovieDecoder& decoder, GSurface& surface) {
    const plat::Surface* platform = surface.GetPlatformSurface();
    if (!platform)
        return false;
    // Six green bits mean 565; any other green mask is handled as 555.
    const auto format = platform->Format().greenMask == 0x07E0 ? plat::MoviePixelFormat::k565
                                                               : plat::MoviePixelFormat::k555;
    std::uint16_t* pixels = surface.Lock(kLockWrite);
    if (!pixels)
        return false;
    const bool copied = decoder.CopyToBuffer(pixels, surface.GetPitch(), surface.GetWidth(),
                                             surface.GetHeight(), format);
    // Reached after a failed copy too, so the lock is released either way.
    surface.Unlock();
    return copied;
}
