// Pixel utilities.
#include "engine/display/pixel_utils.h"

#include "engine/display/dx_errors.h"
#include "engine/display/surface.h"
#include "platform/display/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace plat;

namespace {

// Pointers into the caller's buffers for one target row; bottom lies one source pitch below top.
struct Rows {
    std::uint16_t* out;
    const std::uint16_t* top;
    const std::uint16_t* bottom;
};

// Target row y and the two source rows it reduces.
Rows BlockRows(std::uint16_t* dest, int destPitch, const std::uint16_t* source, int sourcePitch,
               int y) {
    // Pitches count bytes, hence the byte pointers. Target row 3 reads source rows 6 and 7, so the
    // source needs twice the target's width and height.
    const auto* top =
        reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(source) +
                                               static_cast<std::ptrdiff_t>(2 * y) * sourcePitch);
    return {reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(dest) +
                                             static_cast<std::ptrdiff_t>(y) * destPitch),
            top,
            reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(top) +
                                                   sourcePitch)};
}

// The 2 x 2 reduction of 565 pixels with the channels' places fixed: the same sums, rounding
// and alternating bias as the general loop, without looking the format up per channel.
void DownSample565(std::uint16_t* dest, GSize size, int destPitch, const std::uint16_t* source,
                   int sourcePitch) {
    // Decides whether a row's first pixel rounds with 2 or with 1. Neighbours alternate, so halves
    // do not all go the same way: a channel sum of 6 gives (6 + 2) >> 2 = 2 at one pixel and (6 +
    // 1) >> 2 = 1 at the next.
    std::uint32_t bias = 0;
    for (int y = 0; y < size.cy; ++y) {
        const auto [out, top, bottom] = BlockRows(dest, destPitch, source, sourcePitch, y);
        for (int x = 0; x < size.cx; ++x) {
            const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x],
                                d = bottom[2 * x + 1];
            // The bias of pixel x, counted from the row's first; no carried state, so the
            // loop vectorises.
            const std::uint32_t round = 2 - ((bias ^ static_cast<std::uint32_t>(x)) & 1);
            const std::uint32_t r = ((a >> 11) + (b >> 11) + (c >> 11) + (d >> 11) + round) >> 2;
            const std::uint32_t g =
                ((a >> 5 & 0x3F) + (b >> 5 & 0x3F) + (c >> 5 & 0x3F) + (d >> 5 & 0x3F) + round) >>
                2;
            const std::uint32_t l =
                ((a & 0x1F) + (b & 0x1F) + (c & 0x1F) + (d & 0x1F) + round) >> 2;
            // No masking is needed: four full five-bit values give (124 + 2) >> 2 = 31, which
            // cannot spill into the next channel.
            out[x] = static_cast<std::uint16_t>(r << 11 | g << 5 | l);
        }
        // The general loop flips its bias once per pixel and once per row, size.cx + 1 times in
        // all. An even width therefore starts the next row on the other bias and an odd width on
        // the same one. Both loops must keep to this to give equal pixels.
        bias ^= (static_cast<std::uint32_t>(size.cx) & 1) ^ 1;
    }
}

} // namespace

void DownSample2x2(std::uint16_t* dest, GSize size, int destPitch, const std::uint16_t* source,
                   int sourcePitch, int kind) {
    const GFormatInfo& f = GetKindFormatInfo(kind);
    if (f.red.mask == 0xF800 && f.green.mask == 0x07E0 && f.blue.mask == 0x001F &&
        f.alpha.mask == 0) {
        DownSample565(dest, size, destPitch, source, sourcePitch);
        return;
    }
    // Alpha is averaged like the colours; a channel the format lacks has an empty mask and is
    // skipped.
    const GChannelInfo* channels[4] = {&f.alpha, &f.red, &f.green, &f.blue};
    int bias = 0;
    for (int y = 0; y < size.cy; ++y) {
        const auto [out, top, bottom] = BlockRows(dest, destPitch, source, sourcePitch, y);
        for (int x = 0; x < size.cx; ++x) {
            const std::uint32_t p[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x],
                                        bottom[2 * x + 1]};
            std::uint32_t result = 0;
            for (const GChannelInfo* c : channels) {
                if (!c->mask)
                    continue;
                std::uint32_t sum = 0;
                // Each value is shifted down before adding, so the rounding term counts in units
                // of the channel wherever it sits in the pixel.
                for (std::uint32_t v : p)
                    sum += (v & c->mask) >> c->shift;
                result |=
                    (((sum + 2 - static_cast<std::uint32_t>(bias)) / 4) << c->shift) & c->mask;
            }
            out[x] = static_cast<std::uint16_t>(result);
            bias ^= 1;
        }
        bias ^= 1;
    }
}

// Copies 16-bit pixels between surfaces without conversion and answers the width copied. An empty
// rectangle, or one that reaches outside either surface, copies nothing and gives 0; there is no
// clipping.
int CopySurfaceRect(Surface& dest, Surface& source, const GRect& destRect, GPoint sourcePoint) {
    const int width = destRect.right - destRect.left, height = destRect.bottom - destRect.top;
    if (width <= 0 || height <= 0)
        return 0;
    if (destRect.left < 0 || destRect.top < 0 || destRect.right > dest.Width() ||
        destRect.bottom > dest.Height() || sourcePoint.x < 0 || sourcePoint.y < 0 ||
        sourcePoint.x + width > source.Width() || sourcePoint.y + height > source.Height())
        return 0;
    LockedRect out, in;
    HRESULT hr = dest.Lock(nullptr, out, DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOSYSLOCK);
    if (Failed(hr)) {
        CheckDirectXResult(hr, nullptr, 0, false);
        return 0;
    }
    hr = source.Lock(nullptr, in, DDLOCK_WAIT | DDLOCK_READONLY | DDLOCK_NOSYSLOCK);
    if (Failed(hr)) {
        CheckDirectXResult(hr, nullptr, 0, false);
        // The destination was locked first, so it has to be released before giving up.
        dest.Unlock();
        return 0;
    }
    // Both locks cover the whole surface, so each row's start is worked out from the rectangle:
    // rows times the pitch in bytes, columns times two bytes.
    for (int y = 0; y < height; ++y)
        Copy16(reinterpret_cast<std::uint16_t*>(
                   static_cast<std::uint8_t*>(out.bits) +
                   static_cast<std::ptrdiff_t>(destRect.top + y) * out.pitch + destRect.left * 2),
               reinterpret_cast<const std::uint16_t*>(
                   static_cast<const std::uint8_t*>(in.bits) +
                   static_cast<std::ptrdiff_t>(sourcePoint.y + y) * in.pitch + sourcePoint.x * 2),
               static_cast<std::size_t>(width));
    // A failing unlock is only reported; the pixels are already written and the width is still
    // returned.
    CheckDirectXResult(source.Unlock(), nullptr, 0, false);
    CheckDirectXResult(dest.Unlock(), nullptr, 0, false);
    return width;
}

void Fill16(std::uint16_t* dest, std::uint16_t value, std::size_t count) {
    // A pixel at an address that is not a multiple of four is written alone, so the pairs start
    // aligned. Five pixels from such an address become one single and two pairs.
    if (count && (reinterpret_cast<std::uintptr_t>(dest) & 2)) {
        *dest++ = value;
        --count;
    }
    // Pairs as 32-bit words once aligned.
    const std::uint32_t pair = value | (static_cast<std::uint32_t>(value) << 16);
    for (; count >= 2; count -= 2, dest += 2)
        std::memcpy(dest, &pair, 4);
    if (count)
        *dest = value;
}

void Copy16(std::uint16_t* dest, const std::uint16_t* source, std::size_t count) {
    // The count is in pixels, and memmove allows the two ranges to overlap.
    std::memmove(dest, source, count * 2);
}

namespace {

// A block of the colour histogram. Both bounds are inclusive and run from 0 to 15, and count is
// the number of pixels inside.
struct Box {
    int lo[3];
    int hi[3];
    long long count;
};

// Counts the box's pixels in the one plane where the axis has the given value, by narrowing a copy
// of the bounds to that plane.
long long Slab(const std::vector<long long>& hist, const Box& box, int axis, int value) {
    long long sum = 0;
    int lo[3] = {box.lo[0], box.lo[1], box.lo[2]};
    int hi[3] = {box.hi[0], box.hi[1], box.hi[2]};
    lo[axis] = hi[axis] = value;
    for (int r = lo[0]; r <= hi[0]; ++r)
        for (int g = lo[1]; g <= hi[1]; ++g)
            for (int b = lo[2]; b <= hi[2]; ++b)
                sum += hist[static_cast<std::size_t>(r * 256 + g * 16 + b)];
    return sum;
}

// Moves each bound inward past planes without pixels, so count stays right. One plane per axis is
// always kept: a box with no pixels at all ends at its high corner.
void Shrink(const std::vector<long long>& hist, Box& box) {
    for (int axis = 0; axis < 3; ++axis) {
        while (box.lo[axis] < box.hi[axis] && Slab(hist, box, axis, box.lo[axis]) == 0)
            ++box.lo[axis];
        while (box.hi[axis] > box.lo[axis] && Slab(hist, box, axis, box.hi[axis]) == 0)
            --box.hi[axis];
    }
}

} // namespace

void MedianCutQuantize(const std::uint16_t* pixels, int width, int height, int pitch, int n,
                       std::uint32_t* colors) {
    if (n <= 0 || !colors)
        return;
    // One counter for each colour at four bits per channel, 16 * 16 * 16, indexed as r * 256 + g *
    // 16 + b.
    std::vector<long long> hist(4096, 0);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(
            reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = KindPixelToColor(row[x], kKindScreen);
            // Axis 0 is the low byte of the colour and axis 2 bits 16 to 23. The palette is put
            // together in the same order, so the two places must change together.
            const std::uint32_t r = (c & 0xFF) >> 4, g = ((c >> 8) & 0xFF) >> 4,
                                b = ((c >> 16) & 0xFF) >> 4;
            ++hist[r * 256 + g * 16 + b];
        }
    }
    std::vector<Box> boxes;
    boxes.push_back({{0, 0, 0}, {15, 15, 15}, static_cast<long long>(width) * height});
    for (int i = 1; i < n; ++i) {
        // Only the newest box still needs shrinking here, as the low half of a split is shrunk
        // right after the cut.
        Shrink(hist, boxes.back());
        int best = -1, bestExtent = 0;
        for (std::size_t k = 0; k < boxes.size(); ++k)
            for (int axis = 0; axis < 3; ++axis)
                if (boxes[k].hi[axis] - boxes[k].lo[axis] > bestExtent) {
                    bestExtent = boxes[k].hi[axis] - boxes[k].lo[axis];
                    best = static_cast<int>(k);
                }
        // No box can be split further: the rest of the palette repeats the last colour.
        if (best < 0)
            break;
        Box& box = boxes[static_cast<std::size_t>(best)];
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis])
                axis = a;
        // With 10 pixels in slabs of 4, 3 and 3, half is 5: the sum goes to 4, then 7, and stops.
        // The low side keeps two slabs with 7 pixels and the split gets the last with 3.
        const long long half = box.count / 2;
        long long sum = 0;
        int s = box.lo[axis];
        // The slab that carries the sum past half stays with the low side; the first slab is
        // always taken and the high bound never is, so each side keeps at least one slab.
        while (s < box.hi[axis] && sum <= half) {
            sum += Slab(hist, box, axis, s);
            ++s;
        }
        // The copy must be made before box is cut, as it needs the old high bounds and count.
        Box split = box;
        split.lo[axis] = s;
        split.count = box.count - sum;
        box.hi[axis] = s - 1;
        box.count = sum;
        Shrink(hist, box);
        // This may move the vector's storage and leave the reference box dangling, so box is
        // finished before it.
        boxes.push_back(split);
    }
    // Every box is shrunk before it gives its colour, so a box that holds one colour gives
    // that colour even when no split came after it.
    for (Box& box : boxes)
        Shrink(hist, box);
    std::uint32_t last = 0;
    for (int i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) < boxes.size()) {
            const Box& b = boxes[static_cast<std::size_t>(i)];
            const auto mid = [&](int axis) {
                // The middle of the inclusive range, rounded down and put back in the high four
                // bits: bounds 4 and 9 give 6, which becomes 0x60.
                return static_cast<std::uint32_t>((b.lo[axis] + b.hi[axis]) / 2) << 4;
            };
            last = mid(0) | (mid(1) << 8) | (mid(2) << 16);
        }
        colors[i] = last;
    }
}
