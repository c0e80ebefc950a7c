/*
 * Turns an action description into the bytes of an action file, returned as a string. The record
 * helpers each pack one payload and give it its type number, from 0 for positions to 3 for a box.
 * The frame writer then puts lengths around these records, or around raw ones, without looking
 * inside a payload.
 */
#include "tools/model_tools/act_writer.h"

#include "engine/render/byte_writer.h"

#include <algorithm>
#include <cmath>

namespace tools {

using render::ByteWriter;

namespace {

// The cap is applied while the value is still a float, because converting one too large for the
// integer type is undefined.
std::uint32_t Steps(float magnitude, float scale, std::uint32_t limit) {
    const float steps = std::round(magnitude * scale);
    return steps >= static_cast<float>(limit) ? limit : static_cast<std::uint32_t>(steps);
}

} // namespace

// The frame table goes out as zeros first, since a frame's offset is known only when its turn
// comes to be written. meshCount is written as given and isn't compared with the blocks in a
// frame.
std::string WriteActFile(const ActionDesc& action) {
    ByteWriter out;
    out.Magic("HTCA");
    out.U32(static_cast<std::uint32_t>(action.version));
    out.U32(static_cast<std::uint32_t>(action.frames.size()));
    out.U32(action.meshCount);
    out.U32(0);
    out.Text(action.modelName, 32);
    const std::size_t tableAt = out.Size();
    for (std::size_t f = 0; f < action.frames.size(); ++f)
        out.U32(0);
    for (std::size_t f = 0; f < action.frames.size(); ++f) {
        out.PatchU32(tableAt + 4 * f, static_cast<std::uint32_t>(out.Size()));
        for (const ActMeshBlock& block : action.frames[f]) {
            // Records are gathered apart because their total length precedes them. That length
            // leaves out the tag and the length field itself.
            ByteWriter records;
            for (const ActRecord& r : block.records) {
                records.U8(r.type);
                records.U32(static_cast<std::uint32_t>(r.payload.size()));
                records.Bytes(r.payload);
            }
            out.U16(block.tag);
            out.U32(static_cast<std::uint32_t>(records.Size()));
            out.Bytes(records.Get());
        }
    }
    return out.Take();
}

ActRecord PositionsRecord(std::uint16_t group, const std::vector<Vec3>& positions) {
    ByteWriter p;
    p.U16(group);
    p.U16(static_cast<std::uint16_t>(positions.size()));
    for (const Vec3& v : positions) {
        p.F32(v.x);
        p.F32(v.y);
        p.F32(v.z);
    }
    return {0, p.Take()};
}

ActRecord DeltaRecord(std::uint16_t group, const std::vector<ActDelta>& deltas) {
    ByteWriter p;
    p.U16(group);
    p.U16(static_cast<std::uint16_t>(deltas.size()));
    // Two bits per delta, the first in the lowest bits: codes 1, 2, 3, 0 give 0x39. The size is
    // count / 4 + 1, so four deltas take two bytes and an empty list still takes one.
    std::string codes(deltas.size() / 4 + 1, '\0');
    for (std::size_t i = 0; i < deltas.size(); ++i)
        codes[i / 4] = static_cast<char>(codes[i / 4] | ((deltas[i].code & 3) << (2 * (i % 4))));
    p.Bytes(codes);
    for (const ActDelta& d : deltas) {
        const float c[3] = {d.value.x, d.value.y, d.value.z};
        for (float v : c) {
            // Masked as in the packed codes, so the bytes written here agree with the code stored
            // above. Code 0 adds nothing.
            switch (d.code & 3) {
            case 1:
                p.U8(EncodeDeltaByte(v));
                break;
            case 2:
                p.U16(EncodeDelta16(v));
                break;
            case 3:
                p.F32(v);
                break;
            default:
                break;
            }
        }
    }
    return {1, p.Take()};
}

ActRecord TransformRecord(const std::array<float, 12>& matrix) {
    ByteWriter p;
    for (float f : matrix)
        p.F32(f);
    return {2, p.Take()};
}

ActRecord BoxRecord(const Vec3& lo, const Vec3& hi) {
    ByteWriter p;
    for (float f : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        p.F32(f);
    return {3, p.Take()};
}

std::uint8_t EncodeDeltaByte(float value) {
    // For example, -1.5 gives 48 steps and so 0xB0; magnitudes from 127/32 up all become 127
    // steps.
    const std::uint32_t steps = Steps(std::fabs(value), 32.0f, 127);
    // A negative value that rounds to no steps is written as plain zero, without the sign bit.
    const std::uint8_t sign = value < 0.0f && steps != 0 ? 0x80 : 0;
    return static_cast<std::uint8_t>(sign | steps);
}

std::uint16_t EncodeDelta16(float value) {
    const std::uint32_t steps = Steps(std::fabs(value), 256.0f, 0x7FFF);
    const std::uint16_t sign = value < 0.0f && steps != 0 ? 0x8000 : 0;
    return static_cast<std::uint16_t>(sign | steps);
}

} // namespace tools
