// A face repaint: each frame the lids shut or open and the mouth changes shape, the face is
// composed and reduced 2 x 2 onto its model's texture. The peer composes the same layers with
// pixman and reduces the result to the texture with a plain 2 x 2 box filter.
#include "bench/bench_box_filter.h"
#include "bench/ratio_reporter.h"
#include "tests/actors/face_rig.h"

#include <pixman.h>

#include <benchmark/benchmark.h>

namespace {

// Times a face repaint through the rig's face object and the same layering done by hand in pixman,
// at face sides of 128 and 256 with a texture of half the side. Both loops flip a flag at the top,
// so odd passes show shut lids with the first mouth and even passes open lids with the second, and
// no frame equals the one before it. Here both sprite changes come before the single UpdateTexture
// call, which then covers them together. BM_PixmanFace builds its layers from FaceRig's colours,
// and main pairs the two by size.
void BM_FaceUpdate(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    FaceRig rig(side, side / 2);
    if (!rig.attached) {
        state.SkipWithError("the face did not attach");
        return;
    }
    bool shut = false;
    for (auto _ : state) {
        shut = !shut;
        if (shut)
            rig.faceObject.ShowPartSprite(kFaceEyelids, 0, "lids_shut", nullptr);
        else
            rig.faceObject.RestorePartSprite(kFaceEyelids);
        rig.faceObject.ShowPartSprite(kFaceMouth, 0, shut ? "mouth_a" : "mouth_b", nullptr);
        rig.faceObject.UpdateTexture(false);
    }
    // 1 when every frame repainted the texture, as it must for the comparison to hold.
    state.counters["repaints"] = static_cast<double>(rig.faceObject.GetTextureUpdates() - 1) /
                                 static_cast<double>(state.iterations());
}

// Makes a w x h image of one colour, with red in the lowest byte of bgr and blue in the third.
// Multiplying by 257 widens 8 bits to pixman's 16: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
// The caller owns the image and must unref it.
pixman_image_t* Solid565(int w, int h, std::uint32_t bgr) {
    // With null bits pixman allocates the pixels itself and frees them with the image.
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_r5g6b5, w, h, nullptr, 0);
    const pixman_color_t color{static_cast<std::uint16_t>((bgr & 0xFF) * 257),
                               static_cast<std::uint16_t>(((bgr >> 8) & 0xFF) * 257),
                               static_cast<std::uint16_t>(((bgr >> 16) & 0xFF) * 257), 0xFFFF};
    const pixman_rectangle16_t all{0, 0, static_cast<std::uint16_t>(w),
                                   static_cast<std::uint16_t>(h)};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &color, 1, &all);
    return image;
}

void BM_PixmanFace(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    // For a side of 128 the eyes are 8 x 8 and the lids 64 x 16. The floor of 2 matters just for
    // sides below 32.
    const int eye = std::max(2, side / 16), lidsW = side / 2, lidsH = side / 8;
    pixman_image_t* base = Solid565(side, side, FaceRig::kSkin);
    pixman_image_t* eyes = Solid565(eye, eye, FaceRig::kEye);
    pixman_image_t* lidsOpen = Solid565(lidsW, lidsH, FaceRig::kSkin);
    pixman_image_t* lidsShut = Solid565(lidsW, lidsH, FaceRig::kLids);
    pixman_image_t* mouthA = Solid565(side / 4, side / 8, FaceRig::kMouthA);
    pixman_image_t* mouthB = Solid565(side / 4, side / 8, FaceRig::kMouthB);
    pixman_image_t* composed = pixman_image_create_bits(PIXMAN_r5g6b5, side, side, nullptr, 0);
    pixman_image_t* texture =
        pixman_image_create_bits(PIXMAN_r5g6b5, side / 2, side / 2, nullptr, 0);
    // For a side of 128: 42 + 16 = row 58.
    const int eyeY = side / 3 + lidsH;
    bool shut = false;
    for (auto _ : state) {
        shut = !shut;
        // Copying the whole base first wipes the lids and mouth of the previous frame.
        pixman_image_composite32(PIXMAN_OP_SRC, base, nullptr, composed, 0, 0, 0, 0, 0, 0, side,
                                 side);
        // Left edges of the two eyes: 32 and 80 for a side of 128.
        for (int x : {side / 4, side * 5 / 8})
            pixman_image_composite32(PIXMAN_OP_SRC, eyes, nullptr, composed, 0, 0, 0, 0, x, eyeY,
                                     eye, eye);
        // The source operator replaces pixels without blending, so where layers meet the later one
        // wins.
        pixman_image_composite32(PIXMAN_OP_SRC, shut ? lidsShut : lidsOpen, nullptr, composed, 0, 0,
                                 0, 0, side / 4, side / 3 - lidsH / 4, lidsW, lidsH);
        pixman_image_composite32(PIXMAN_OP_SRC, shut ? mouthA : mouthB, nullptr, composed, 0, 0, 0,
                                 0, side * 3 / 8, side * 2 / 3, side / 4, side / 8);
        // pixman gives strides in bytes and the filter is handed 16-bit pixels, hence the halving:
        // a 128-pixel row is 256 bytes, or a stride of 128.
        BoxHalf565(reinterpret_cast<std::uint16_t*>(pixman_image_get_data(texture)),
                   pixman_image_get_stride(texture) / 2,
                   reinterpret_cast<const std::uint16_t*>(pixman_image_get_data(composed)),
                   pixman_image_get_stride(composed) / 2, side / 2, side / 2);
    }
    benchmark::DoNotOptimize(pixman_image_get_data(texture));
    // Each image holds the one reference from its creation, so a single unref frees it.
    for (pixman_image_t* image :
         {base, eyes, lidsOpen, lidsShut, mouthA, mouthB, composed, texture})
        pixman_image_unref(image);
}

// The argument is added to the name, as in "BM_FaceUpdate/128", which is how main finds the pairs.
BENCHMARK(BM_FaceUpdate)->Arg(128)->Arg(256);
BENCHMARK(BM_PixmanFace)->Arg(128)->Arg(256);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(
        argc, argv,
        {{"BM_FaceUpdate/128", "BM_PixmanFace/128"}, {"BM_FaceUpdate/256", "BM_PixmanFace/256"}});
}
