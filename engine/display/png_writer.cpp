// PNG writing through libpng; libpng's errors come back by longjmp and become false results.
#include "engine/core/ventrix.h"
#include "engine/display/image_reader.h"
#include "engine/display/image_writer.h"
#include "engine/storage/output_stream.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

// The State address is handed to libpng as its I/O pointer, so the object must stay put from Begin
// to End; the unique_ptr holding it guarantees that. The stream is borrowed, not owned.
struct GPngWriter::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    GOutputStream* out = nullptr;
    bool failed = false;
    ~State() {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

namespace {

void OnPngError(png_structp png, png_const_charp message) {
    if (Ventrix* engine = GetEngine())
        engine->Log("PNG write error: %s", message ? message : "");
    // libpng requires an error handler not to return. The jump lands in whichever helper last
    // called setjmp.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp message) {
    if (Ventrix* engine = GetEngine())
        engine->Log("PNG write warning: %s", message ? message : "");
}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<GPngWriter::State*>(png_get_io_ptr(png));
    // The stream takes a signed 32-bit length, so a larger block is refused before the cast could
    // turn it negative.
    if (length > 0x7FFFFFFF || state->out->Write(data, static_cast<std::int32_t>(length), 1) != 1)
        png_error(png, "write failed");
}

// Does nothing, but has to be supplied: given a null flush function, libpng falls back to its
// default, which treats the I/O pointer as a FILE.
void FlushData(png_structp) {}

bool StartPng(GPngWriter::State& s, int width, int height, int level, int sourceBits) {
    // Each helper arms the jump buffer again, because a buffer set in a function that has already
    // returned must not be jumped to.
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_write_fn(s.png, &s, &WriteData, &FlushData);
    png_set_compression_level(s.png, level);
    png_set_filter(s.png, PNG_FILTER_TYPE_BASE,
                   sourceBits < 24 ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    // Rows arrive as blue, green, red, while the header declares RGB; libpng swaps the bytes as it
    // writes.
    png_set_bgr(s.png);
    return true;
}

bool PutRow(GPngWriter::State& s, const std::uint8_t* row) {
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_write_row(s.png, row);
    return true;
}

bool FinishPng(GPngWriter::State& s) {
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_write_end(s.png, nullptr);
    return true;
}

} // namespace

GPngWriter::GPngWriter(int width, int height, int sourceBits, int compressionLevel)
    : GImageWriter(width, height), mSourceBits(sourceBits), mLevel(compressionLevel) {}

GPngWriter::~GPngWriter() = default;

std::int64_t GPngWriter::GetMaxSize() const {
    // Widened to 64 bits before multiplying. For 640 x 480, a is 921784 and the result 1382676.
    const std::int64_t a = static_cast<std::int64_t>(mWidth) * mHeight * 3 + 184;
    return a + a / 2;
}

bool GPngWriter::Begin(GOutputStream& out) {
    if (mWidth <= 0 || mHeight <= 0 || mWidth > kMaxImageDimension || mHeight > kMaxImageDimension)
        return false;
    mState = std::make_unique<State>();
    // Set before StartPng, which already writes the header through this stream.
    mState->out = &out;
    mState->png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, mState.get(), &OnPngError, &OnPngWarning);
    if (mState->png)
        mState->info = png_create_info_struct(mState->png);
    if (!mState->png || !mState->info || !StartPng(*mState, mWidth, mHeight, mLevel, mSourceBits)) {
        mState.reset();
        return false;
    }
    if (mSourceBits == 16)
        mScratch.assign(static_cast<std::size_t>(mWidth) * 3, 0);
    return true;
}

bool GPngWriter::WriteRow(GOutputStream& out, const std::uint8_t* row) {
    if (!mState || mState->failed)
        return false;
    mState->out = &out;
    if (mSourceBits == 16) {
        for (int x = 0; x < mWidth * 3; x += 3) {
            // Keeps 5, 6 and 5 bits of blue, green and red: 0xFF becomes 0xF8, 0xFC and 0xF8. The
            // caller's row stays untouched.
            mScratch[static_cast<std::size_t>(x)] = row[x] & 0xF8;
            mScratch[static_cast<std::size_t>(x) + 1] = row[x + 1] & 0xFC;
            mScratch[static_cast<std::size_t>(x) + 2] = row[x + 2] & 0xF8;
        }
        row = mScratch.data();
    }
    if (!PutRow(*mState, row))
        mState->failed = true;
    return !mState->failed;
}

bool GPngWriter::End(GOutputStream& out) {
    if (!mState)
        return false;
    mState->out = &out;
    const bool ok = !mState->failed && FinishPng(*mState);
    // Frees the libpng objects on success and failure alike, so a second End returns false.
    mState.reset();
    return ok;
}
