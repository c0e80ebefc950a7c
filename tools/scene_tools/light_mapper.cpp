#include "tools/scene_tools/light_mapper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tools {

namespace {

constexpr int kMaxLightMapSide = 64;
// Shadow rays start this far in front of the lit face, so it cannot shadow itself.
constexpr float kShadowBias = 0.25f;

// The face's plane normal (front side) and its affine texture mapping: a point of the face is
// origin + u * du + v * dv. False when the face has no area or its coordinates no extent.
struct FaceFrame {
    GVector3 normal;
    GVector3 origin, du, dv;
};

bool MakeFrame(const std::vector<SceneCorner>& c, FaceFrame& out) {
    GVector3 n;
    for (std::size_t i = 1; i + 1 < c.size(); ++i)
        n = n + CrossProduct(c[i].position - c[0].position, c[i + 1].position - c[0].position);
    const float length = n.Length();
    if (!(length > 1e-6f))
        return false;
    out.normal = n * (1.0f / length);
    // The first corner pair that spans the texture plane solves for du and dv.
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        for (std::size_t j = i + 1; j < c.size(); ++j) {
            const float u1 = c[i].u - c[0].u, v1 = c[i].v - c[0].v;
            const float u2 = c[j].u - c[0].u, v2 = c[j].v - c[0].v;
            const float det = u1 * v2 - u2 * v1;
            if (std::fabs(det) < 1e-6f)
                continue;
            const GVector3 e1 = c[i].position - c[0].position, e2 = c[j].position - c[0].position;
            out.du = (e1 * v2 - e2 * v1) * (1.0f / det);
            out.dv = (e2 * u1 - e1 * u2) * (1.0f / det);
            out.origin = c[0].position - out.du * c[0].u - out.dv * c[0].v;
            return true;
        }
    }
    return false;
}

// Whether the segment a..b crosses the convex face (its fan of triangles); where, in `hit`.
bool SegmentHitsFace(const GVector3& a, const GVector3& b, const SceneFaceDesc& face,
                     const GVector3& normal, GVector3& hit) {
    const GVector3& p0 = face.corners[0].position;
    const float da = DotProduct(normal, a - p0), db = DotProduct(normal, b - p0);
    if ((da > 0.0f) == (db > 0.0f) || da == db)
        return false;
    const GVector3 p = a + (b - a) * (da / (da - db));
    for (std::size_t i = 1; i + 1 < face.corners.size(); ++i) {
        const GVector3& p1 = face.corners[i].position;
        const GVector3& p2 = face.corners[i + 1].position;
        const float s0 = DotProduct(CrossProduct(p1 - p0, p - p0), normal);
        const float s1 = DotProduct(CrossProduct(p2 - p1, p - p1), normal);
        const float s2 = DotProduct(CrossProduct(p0 - p2, p - p2), normal);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) {
            hit = p;
            return true;
        }
    }
    return false;
}

// The texel of the picture at the texture coordinates, repeated as the renderers repeat it
// (top row at v = 0); 0x00BBGGRR.
std::uint32_t TexelAt(const MulPicture& picture, float u, float v) {
    const float fu = u - std::floor(u), fv = v - std::floor(v);
    const int x =
        std::clamp(static_cast<int>(fu * static_cast<float>(picture.width)), 0, picture.width - 1);
    const int y = std::clamp(static_cast<int>(fv * static_cast<float>(picture.height)), 0,
                             picture.height - 1);
    const std::uint8_t* c =
        &picture.bgr[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                      static_cast<std::size_t>(x)) *
                     3];
    return static_cast<std::uint32_t>(c[2]) | static_cast<std::uint32_t>(c[1]) << 8 |
           static_cast<std::uint32_t>(c[0]) << 16;
}

constexpr std::uint32_t kKeyColor = 0xFF00FF; // magenta, in either byte order

// Whether the picture holds every texel its size names.
bool HasTexels(const MulPicture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.bgr.size() >= static_cast<std::size_t>(picture.width) *
                                     static_cast<std::size_t>(picture.height) * 3;
}

std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

class LightMapper {
public:
    LightMapper(const SceneDesc& desc, const TexturePictures& textures) : mDesc(desc) {
        mAmbient =
            desc.hasAmbient || !desc.lights.empty() ? desc.ambient : GVector3(1.0f, 1.0f, 1.0f);
        for (const SceneFaceDesc& f : desc.faces) {
            FaceFrame frame;
            const bool ok = MakeFrame(f.corners, frame);
            mFrames.push_back(frame);
            mValid.push_back(ok);
            const auto picture = textures.find(f.texture);
            const MulPicture* seen = picture != textures.end() && HasTexels(picture->second)
                                         ? &picture->second
                                         : nullptr;
            const bool translucent = (f.flags & render::kSurfaceTranslucent) != 0;
            const bool keyed = seen != nullptr && TexelAt(*seen, 0.0f, 0.0f) == kKeyColor;
            // Translucent faces tint the light by their texels (without a picture they let
            // it all through); keyed ones stop it only where a texel is not the key.
            mCasts.push_back(ok && (!translucent || seen != nullptr));
            mPictures.push_back(translucent || keyed ? seen : nullptr);
            mKeyed.push_back(keyed);
        }
    }

    MulPicture Map(std::size_t surface, const render::BspSurfaceRecord& record) const {
        const FaceFrame& frame = mFrames[surface];
        MulPicture picture;
        if ((record.flags & render::kSurfaceNoLightMap) || !mValid[surface] ||
            record.uScale == 0.0f || record.vScale == 0.0f)
            return Solid(0xFFFFFF);
        // The texture-coordinate box the light map spans.
        const float u0 = -record.uOffset, v0 = -record.vOffset;
        const float spanU = 1.0f / record.uScale, spanV = 1.0f / record.vScale;
        const auto side = [&](const GVector3& axis, float span) {
            const float texels = std::ceil(axis.Length() * span / mDesc.lightMapUnits);
            return std::clamp(static_cast<int>(std::min(texels, 1e6f)), 2, kMaxLightMapSide);
        };
        picture.width = side(frame.du, spanU);
        picture.height = side(frame.dv, spanV);
        picture.bgr.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0);
        bool alike = true;
        std::uint32_t first = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const float u = u0 + (static_cast<float>(x) + 0.5f) / picture.width * spanU;
                const float v = v0 + (static_cast<float>(y) + 0.5f) / picture.height * spanV;
                const GVector3 p = frame.origin + frame.du * u + frame.dv * v;
                const std::uint32_t color = Light(p, frame.normal, surface);
                if (x == 0 && y == 0)
                    first = color;
                alike = alike && Pack565(color) == Pack565(first);
                picture.Set(x, y, color);
            }
        }
        return alike ? Solid(first) : picture;
    }

private:
    static MulPicture Solid(std::uint32_t color) {
        MulPicture picture;
        picture.width = picture.height = 1;
        picture.bgr.assign(3, 0);
        picture.Set(0, 0, color);
        return picture;
    }
    static std::uint32_t Pack565(std::uint32_t c) {
        return ((c & 0xF8) << 8) | ((c >> 5) & 0x7E0) | ((c >> 19) & 0x1F);
    }

    // 0x00BBGGRR of the light reaching the point of the surface's face.
    std::uint32_t Light(const GVector3& p, const GVector3& normal, std::size_t self) const {
        GVector3 sum = mAmbient;
        const GVector3 start = p + normal * kShadowBias;
        for (const SceneLight& light : mDesc.lights) {
            const GVector3 toLight = light.position - p;
            const float distance = toLight.Length();
            if (!(distance > 1e-4f) || distance >= light.radius)
                continue;
            const float facing = DotProduct(normal, toLight) / distance;
            if (facing <= 0.0f)
                continue;
            const GVector3 passed = Passed(start, light.position, self);
            const float strength = facing * (1.0f - distance / light.radius);
            sum = sum + GVector3(light.color.x * passed.x, light.color.y * passed.y,
                                 light.color.z * passed.z) *
                            strength;
        }
        return Channel(sum.x) | Channel(sum.y) << 8 |
               static_cast<std::uint32_t>(Channel(sum.z)) << 16;
    }

    // How much of each channel of the light goes from `from` to `to` past the other faces.
    GVector3 Passed(const GVector3& from, const GVector3& to, std::size_t self) const {
        GVector3 passed(1.0f, 1.0f, 1.0f);
        for (std::size_t i = 0; i < mDesc.faces.size(); ++i) {
            GVector3 hit;
            if (i == self || !mCasts[i] ||
                !SegmentHitsFace(from, to, mDesc.faces[i], mFrames[i].normal, hit))
                continue;
            const MulPicture* picture = mPictures[i];
            if (picture == nullptr)
                return GVector3();
            const auto [u, v] = TextureCoordinates(i, hit);
            const std::uint32_t texel = TexelAt(*picture, u, v);
            if (mKeyed[i] && texel == kKeyColor)
                continue;
            if (!(mDesc.faces[i].flags & render::kSurfaceTranslucent))
                return GVector3();
            passed = GVector3(passed.x * static_cast<float>(texel & 0xFF) / 255.0f,
                              passed.y * static_cast<float>(texel >> 8 & 0xFF) / 255.0f,
                              passed.z * static_cast<float>(texel >> 16 & 0xFF) / 255.0f);
        }
        return passed;
    }

    // The texture coordinates of a point in the face's plane: the frame's du and dv solved
    // for it.
    std::pair<float, float> TextureCoordinates(std::size_t face, const GVector3& p) const {
        const FaceFrame& f = mFrames[face];
        const GVector3 d = p - f.origin;
        const float uu = DotProduct(f.du, f.du), uv = DotProduct(f.du, f.dv),
                    vv = DotProduct(f.dv, f.dv);
        const float du = DotProduct(d, f.du), dv = DotProduct(d, f.dv);
        const float det = uu * vv - uv * uv;
        if (!(std::fabs(det) > 1e-12f))
            return {0.0f, 0.0f};
        return {(du * vv - dv * uv) / det, (dv * uu - du * uv) / det};
    }

    const SceneDesc& mDesc;
    GVector3 mAmbient;
    std::vector<FaceFrame> mFrames;
    std::vector<bool> mValid;
    std::vector<bool> mCasts;
    // The picture a face's texel is looked up in, for keyed and translucent faces; else null.
    std::vector<const MulPicture*> mPictures;
    // Whether a face's texture is keyed: its keyed texels pass the light whole.
    std::vector<bool> mKeyed;
};

} // namespace

std::vector<MulPicture> ComputeLightMaps(const SceneDesc& desc, const render::BspData& bsp,
                                         const TexturePictures& textures) {
    const LightMapper mapper(desc, textures);
    std::vector<MulPicture> pictures;
    for (std::size_t s = 0; s < bsp.surfaces.size() && s < desc.faces.size(); ++s)
        pictures.push_back(mapper.Map(s, bsp.surfaces[s]));
    return pictures;
}

std::string WriteLightMapSet(const std::vector<MulPicture>& pictures) {
    return WriteMulLayout2(pictures, kMulRaw565);
}

} // namespace tools
