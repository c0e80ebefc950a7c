#pragma once
// Writes ".act" model-action files: a header naming the model, a frame table of absolute
// offsets, and per frame one block of records per mesh. Records are built by the helpers
// below; any payload can be given raw, so tests can also write records the reader must refuse.
#include "tools/model_tools/mod_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct ActRecord {
    std::uint8_t type = 0;
    std::string payload;
};

struct ActMeshBlock {
    std::uint16_t tag = 0; // the two bytes the reader skips; the mesh index by custom
    std::vector<ActRecord> records;
};

struct ActionDesc {
    int version = 0x102;
    std::string modelName;
    std::uint32_t meshCount = 1;
    // frames[f][m]: the block of mesh m in frame f.
    std::vector<std::vector<ActMeshBlock>> frames;
};

std::string WriteActFile(const ActionDesc& action);

// One delta of a type-1 record: code 0 (none), 1 (three table bytes), 2 (three 16-bit fixed
// values) or 3 (three floats). The value is encoded in the code's form.
struct ActDelta {
    int code = 0;
    Vec3 value;
};

ActRecord PositionsRecord(std::uint16_t group, const std::vector<Vec3>& positions);
ActRecord DeltaRecord(std::uint16_t group, const std::vector<ActDelta>& deltas);
ActRecord TransformRecord(const std::array<float, 12>& matrix);
ActRecord BoxRecord(const Vec3& lo, const Vec3& hi);

// The byte of code 1 nearest the value (sign bit 0x80, whole part in bits 5-6, 1/32 steps).
std::uint8_t EncodeDeltaByte(float value);
// The 16-bit value of code 2 (sign bit 15, whole part in bits 8-14, 1/256 steps).
std::uint16_t EncodeDelta16(float value);

} // namespace tools
