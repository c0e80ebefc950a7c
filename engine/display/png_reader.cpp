// PNG reading through libpng. libpng's errors leave its frames by longjmp to the one place
// that called it; only then is the engine's exception raised, so no exception ever crosses a
// C frame. Warnings are logged and the image is still read.
#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"
#include "engine/display/image_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

struct GPngReader::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    char name[256] = {};
    char error[256] = {};
    ~State() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

namespace {

void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<GPngReader::State*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof state->error, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp png, png_const_charp message) {
    const auto* state = static_cast<GPngReader::State*>(png_get_error_ptr(png));
    if (Ventrix* engine = GetEngine())
        engine->Log("Warning while processing PNG '%s' (warning is '%s')", state->name,
                    message ? message : "");
}

// Never reads past the data: a short image is libpng's error, not an over-read.
void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<GPngReader::State*>(png_get_io_ptr(png));
    if (length > state->size - state->position)
        png_error(png, "unexpected end of data");
    std::memcpy(out, state->data + state->position, length);
    state->position += length;
}

// The steps that may longjmp, each in a function of its own with only plain locals.
bool ReadHeader(GPngReader::State& s, png_uint_32& width, png_uint_32& height, int& depth,
                int& colorType, int& interlace, int& channels) {
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_read_fn(s.png, &s, &ReadData);
    png_read_info(s.png, s.info);
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    channels = png_get_channels(s.png, s.info);
    if (depth == 8 && colorType == PNG_COLOR_TYPE_RGB && interlace == PNG_INTERLACE_NONE &&
        channels == 3) {
        png_set_bgr(s.png);
        png_read_update_info(s.png, s.info);
    }
    return true;
}

bool ReadOneRow(GPngReader::State& s, std::uint8_t* buffer) {
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_read_row(s.png, buffer, nullptr);
    return true;
}

} // namespace

bool IsPngData(const void* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

GPngReader::GPngReader(const void* data, std::size_t size, const char* name)
    : mState(std::make_unique<State>()) {
    State& s = *mState;
    s.data = static_cast<const std::uint8_t*>(data);
    s.size = size;
    std::snprintf(s.name, sizeof s.name, "%s", name ? name : "");
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, &OnPngError, &OnPngWarning);
    if (s.png)
        s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info)
        RaiseImageError("Unable to initialize PNG context object");
    // Hostile headers must not make libpng allocate without bound.
    png_set_user_limits(s.png, kMaxImageDimension, kMaxImageDimension);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0, channels = 0;
    if (!ReadHeader(s, width, height, depth, colorType, interlace, channels))
        RaiseImageError("Error occurred while processing PNG '%s' (error is '%s')%s", s.name,
                        s.error, FoundFileNote(s.name).c_str());
    if (depth != 8 || colorType != PNG_COLOR_TYPE_RGB || interlace != PNG_INTERLACE_NONE ||
        channels != 3) {
        // The text names no file of its own: the file's name (and its archive, when it came
        // from one) follows, so the error log says which picture was refused.
        std::string origin = FoundFileNote(s.name);
        if (!origin.empty())
            origin.insert(2, std::string(s.name) + " ");
        else if (s.name[0] != '\0')
            origin = std::string(" (") + s.name + ")";
        RaiseImageError("invalid format%s", origin.c_str());
    }
    mWidth = static_cast<int>(width);
    mHeight = static_cast<int>(height);
    mBits = channels * depth;
    mFormat = kImagePng;
}

GPngReader::~GPngReader() = default;

const std::uint8_t* GPngReader::NextRow(std::uint8_t* buffer) {
    TakeRow(mState->name);
    if (!ReadOneRow(*mState, buffer))
        RaiseImageError("Error occurred while processing PNG '%s' (error is '%s')%s", mState->name,
                        mState->error, FoundFileNote(mState->name).c_str());
    return buffer;
}
