// Reading walker boundary maps from BMP files.
#include "app/actors/boundary_map.h"

#include "engine/core/ventrix.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"

#include <cstring>

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

// Joins two bytes low byte first and widens them to 32 bits, so U32 can shift its upper half by 16
// without touching a sign bit. Reading by bytes also avoids any need for alignment.
std::uint32_t U16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t U32(const std::uint8_t* p) {
    return U16(p) | (U16(p + 2) << 16);
}

} // namespace

bool Collision::DecodeBmp(const void* data, std::size_t size, std::vector<std::uint8_t>& grid,
                          int& width, int& height) {
    // The outputs are emptied first, so each false return below leaves an empty grid and a size of
    // 0 x 0.
    grid.clear();
    width = height = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size < kFileHeader + kInfoHeader || bytes[0] != 'B' ||
        bytes[1] != 'M') {
        return false;
    }
    const std::uint8_t* info = bytes + kFileHeader;
    const std::uint32_t offset = U32(bytes + 10);
    const auto w = static_cast<std::int32_t>(U32(info + 4));
    const auto h = static_cast<std::int32_t>(U32(info + 8));
    const std::uint32_t bits = U16(info + 14);
    // Accepted are a 40-byte info header, one plane and no compression.
    if (U32(info) != kInfoHeader || U16(info + 12) != 1 || U32(info + 16) != 0 ||
        (bits != 8 && bits != 24)) {
        return false;
    }
    // Either row order; sizes a boundary map could sensibly have.
    const bool topDown = h < 0;
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart in 32 bits.
    const std::int64_t rows = topDown ? -static_cast<std::int64_t>(h) : h;
    if (w < 1 || w > kMaxMapSide || rows < 1 || rows > kMaxMapSide) {
        return false;
    }
    // File rows are padded to whole groups of 4 bytes. A 24-bit row 5 wide has 120 bits: (120 +
    // 31) / 32 * 4 gives 16 bytes, of which 15 are pixels.
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(bits) * static_cast<std::uint64_t>(w) + 31) / 32 * 4;
    // The offset is compared with size before the subtraction, so size - offset cannot wrap.
    if (offset < kFileHeader + kInfoHeader || offset > size ||
        stride * static_cast<std::uint64_t>(rows) > size - offset) {
        return false;
    }
    width = w;
    height = static_cast<int>(rows);
    grid.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        // Grid row 0 is the top of the picture. In a bottom-up file of height 3 it comes from
        // stored row 2.
        const int source = topDown ? row : height - 1 - row;
        const std::uint8_t* in = bytes + offset + static_cast<std::size_t>(source) * stride;
        std::uint8_t* out =
            grid.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
        // Palette indices become the cell values as they stand; the palette's colours are not
        // looked at.
        if (bits == 8) {
            std::memcpy(out, in, static_cast<std::size_t>(width));
            continue;
        }
        for (int x = 0; x < width; ++x, in += 3) {
            out[x] = in[0] == 255 && in[1] == 255 && in[2] == 255 ? 0 : 255;
        }
    }
    return true;
}

bool Collision::LoadBoundaryMap(const std::string& name, GFloatPoint worldSize,
                                GFloatPoint worldOffset) {
    const std::string file = name + ".bmp";
    Ventrix* engine = GetEngine();
    GFileHandle handle;
    if (gFileMgr != nullptr) {
        gFileMgr->Open(handle.Get(), file.c_str(), GFileMgr::kModeRead);
    }
    if (!handle.Value()) {
        if (engine != nullptr) {
            engine->Log("Cannot load walker boundary map %s", file.c_str());
        }
        SetFreeMap(worldSize, worldOffset);
        return HasMap();
    }
    GFileRegion region;
    // The handle can only have come from the Open above, so gFileMgr is not null here.
    gFileMgr->MapRegion(region.Get(), handle.Value(), 0, -1);
    std::int32_t length = 0;
    const void* data = region.Value() ? gFileMgr->GetRegionData(region.Value(), &length) : nullptr;
    std::vector<std::uint8_t> grid;
    int width = 0;
    int height = 0;
    // An unmapped region or a length of 0 or less is passed as size 0, which takes the same path
    // as malformed content.
    if (!DecodeBmp(data, data != nullptr && length > 0 ? static_cast<std::size_t>(length) : 0, grid,
                   width, height)) {
        // Where the error returns (a report, not an exit), walkers still get a free map.
        SetFreeMap(worldSize, worldOffset);
        if (engine != nullptr) {
            engine->Error("%s is not a valid 8-bit or 24-bit BMP file", file.c_str());
        }
        return false;
    }
    return SetMap(std::move(grid), GSize(width, height), worldSize, worldOffset);
}
