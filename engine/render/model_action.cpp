/*
 * Plays stored frames onto a model's meshes from an action image, which is either a mapped ".act"
 * file or a buffer the action owns. ReadHeader checks the image once; FindBlock then locates the
 * data of one mesh in one frame, and ApplyBlock carries out its records. SetFrame puts a frame on
 * the model outright, while Interpolate moves step by step toward the next one. Both share
 * m_CurrentFrame, m_Fraction and the per-mesh states, so a blend continues from wherever the last
 * call stopped. Delta records add to the positions the model already holds, which makes the order
 * of frames matter.
 */
#include "engine/render/model_action.h"

#include "engine/core/file_origin.h"
#include "engine/core/ventrix.h"
#include "engine/render/byte_reader.h"
#include "engine/render/model.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_error.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace render {

namespace {

// Magic 4, four 32-bit fields 16 and the model name 32 make 52 bytes. The frame table starts right
// after them.
constexpr std::size_t kHeaderSize = 52;
// The high byte is the major and the low byte the minor number, so 0x102 is shown as 1.02.
constexpr std::uint32_t kVersion = 0x102;
constexpr int kRecordPositions = 0;
constexpr int kRecordDeltas = 1;
constexpr int kRecordTransform = 2;
constexpr int kRecordBox = 3;
// Bytes a vertex takes in a delta record, indexed by its two-bit code: nothing, three bytes, three
// 16-bit values or three floats.
constexpr std::size_t kDeltaBytes[4] = {0, 3, 6, 12};

// Bit 7 is the sign, bits 5 and 6 the whole part, and the low five bits count 32nds. 0xB0 has the
// sign set, whole part 1 and 16/32, so it gives -1.5. The range is just under 4 either way, and
// the table is built once at first use.
const std::array<float, 256>& DeltaTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const float v = static_cast<float>(i & 0x1F) / 32.0f + static_cast<float>((i >> 5) & 3);
            t[i] = (i & 0x80) ? -v : v;
        }
        return t;
    }();
    return table;
}

struct Record {
    int type;
    const std::uint8_t* payload;
    std::size_t size;
};

// The records of a block in order; a record whose length runs past the block ends the walk.
template <class F> void ForEachRecord(const std::uint8_t* block, std::size_t size, F&& f) {
    ByteReader in(block, size);
    // A record head takes 5 bytes, one for the type and four for the length. Fewer bytes left over
    // at the end are ignored.
    while (in.Left() >= 5) {
        const int type = in.U8();
        const std::uint32_t length = in.U32();
        const std::uint8_t* payload = in.Take(length);
        if (payload == nullptr) {
            LogRenderProblem("Action record of type %d runs past its mesh block", type);
            return;
        }
        f(Record{type, payload, length});
    }
}

// Reads 12 floats row by row. The caller must have made sure that 48 bytes are there.
GMatrix ReadMatrix(const std::uint8_t* p) {
    ByteReader in(p, 48);
    GMatrix m;
    for (auto& row : m.m)
        for (float& v : row)
            v = in.F32();
    return m;
}

GBox ReadOrderedBox(const std::uint8_t* p) {
    ByteReader in(p, 24);
    float v[6];
    for (float& f : v)
        f = in.F32();
    GBox b;
    // The two stored corners may come in any order, so each axis is sorted on its own to keep pmin
    // below pmax.
    b.pmin = GVector3(std::min(v[0], v[3]), std::min(v[1], v[4]), std::min(v[2], v[5]));
    b.pmax = GVector3(std::max(v[0], v[3]), std::max(v[1], v[4]), std::max(v[2], v[5]));
    return b;
}

} // namespace

float GModelAction::DecodeDeltaByte(std::uint8_t value) {
    return DeltaTable()[value];
}

// Bit 15 is the sign, the next seven bits the whole part, and the low byte counts 256ths. 0x8280
// gives 2 + 128/256 with the sign set, which is -2.5.
float GModelAction::DecodeDelta16(std::uint16_t value) {
    const float v =
        static_cast<float>((value >> 8) & 0x7F) + static_cast<float>(value & 0xFF) / 256.0f;
    return (value & 0x8000) ? -v : v;
}

GModelAction::GModelAction() = default;

GModelAction::GModelAction(const char* name) {
    m_Name = std::string(name != nullptr ? name : "").substr(0, 32);
    // Open must come first: it reads the header, which supplies the model name for LoadModel and
    // the mesh count for ResetMeshState.
    Open(m_Name.c_str());
    if (Ventrix* engine = GetEngine())
        m_Model = render::GetModel(*engine, engine->LoadModel(m_ModelName.c_str(), -1, false));
    ResetMeshState();
}

GModelAction::GModelAction(const char* name, std::vector<std::uint8_t> image, GModel* model)
    : m_Name(std::string(name != nullptr ? name : "").substr(0, 32)), m_Image(std::move(image)),
      m_Model(model) {
    // m_Data points into m_Image, so that vector must not be resized or replaced while the action
    // uses it.
    m_Data = m_Image.data();
    m_Size = m_Image.size();
    ReadHeader(m_Name.c_str());
    ResetMeshState();
}

GModelAction::GModelAction(const GModelAction& source, const char* name)
    : m_Name(name != nullptr ? std::string(name).substr(0, 32) : source.m_Name) {
    // A mapped source is not shared: the copy opens its own file and region, found by the copy's
    // name. An action held in a buffer copies the bytes and points m_Data at its own copy, so
    // neither depends on the other's lifetime.
    if (source.m_Region != 0) {
        Open(m_Name.c_str());
    } else {
        m_Image = source.m_Image;
        m_Data = m_Image.data();
        m_Size = m_Image.size();
        ReadHeader(m_Name.c_str());
    }
    m_Model = source.m_Model;
    m_CurrentFrame = source.m_CurrentFrame;
    m_Fraction = source.m_Fraction;
    // The copy may have opened a different file, so the mesh states are taken over only when the
    // counts agree. Otherwise they start afresh, and m_CurrentFrame goes back to -1.
    if (source.m_MeshCount == m_MeshCount) {
        m_MeshStates = source.m_MeshStates;
        m_MeshBoxes = source.m_MeshBoxes;
    } else {
        ResetMeshState();
    }
}

GModelAction::~GModelAction() {
    Close();
}

GModelAction* GModelAction::Clone(const char* name) {
    return new GModelAction(*this, name);
}

// Releases the region before the file it maps, then zeroes the members so that a second call does
// nothing. Pointers from FindBlock into a mapped file end here.
void GModelAction::Close() {
    if (gFileMgr != nullptr) {
        if (m_Region != 0)
            gFileMgr->CloseRegion(m_Region);
        if (m_File != 0)
            gFileMgr->Close(m_File);
    }
    m_Region = 0;
    m_File = 0;
    m_Data = nullptr;
    m_Size = 0;
}

void GModelAction::Open(const char* name) {
    std::string path = std::string(name) + ".act";
    if (gFileMgr == nullptr)
        RaiseFileError("Error opening %s%s", path.c_str(), FileOriginNote(path.c_str()).c_str());
    gFileMgr->Open(m_File, path.c_str(), GFileMgr::kModeRead);
    if (m_File == 0) {
        if (Ventrix* engine = GetEngine())
            engine->NoteMissingResource("Model action", name);
        const std::string wanted = path;
        path = "default.act";
        gFileMgr->Open(m_File, path.c_str(), GFileMgr::kModeRead);
        if (m_File == 0)
            RaiseFileError("Error opening %s%s in place of %s", path.c_str(),
                           FileOriginNote(path.c_str()).c_str(), wanted.c_str());
    }
    // The whole file stays mapped for the action's life: frames are addressed by their
    // absolute offsets and the table is checked against the file's size once.
    gFileMgr->MapRegion(m_Region, m_File, 0, -1);
    std::int32_t length = 0;
    const void* data = m_Region != 0 ? gFileMgr->GetRegionData(m_Region, &length) : nullptr;
    if (data == nullptr || length < 0) {
        // Open runs inside constructors, and a constructor that throws never reaches the
        // destructor, so the handles must be released here before the error is raised. The catch
        // block below does the same for ReadHeader.
        Close();
        RaiseFileError("Error reading %s%s", path.c_str(), FoundFileNote(path.c_str()).c_str());
    }
    m_Data = static_cast<const std::uint8_t*>(data);
    m_Size = static_cast<std::size_t>(length);
    try {
        ReadHeader(path.c_str());
    } catch (...) {
        Close();
        throw;
    }
}

void GModelAction::ReadHeader(const char* path) {
    ByteReader in(m_Data, m_Size);
    if (!in.Magic("HTCA"))
        RaiseFileError("Error reading %s%s", path, FoundFileNote(path).c_str());
    const std::uint32_t version = in.U32();
    // A file too short to hold a version skips this message and gets the general read error
    // further down.
    if (in.Ok() && version != kVersion)
        RaiseFileError("Action %s uses an unrecognized file version %d.%02d.  Expected: %d.%02d",
                       m_Name.c_str(), static_cast<int>(version >> 8),
                       static_cast<int>(version & 0xFF), 1, 2);
    const std::uint32_t frames = in.U32();
    const std::uint32_t meshes = in.U32();
    // Read only to step over the field, so that the name is taken from the right place.
    in.U32();
    const std::uint8_t* model = in.Take(32);
    // The frame table must lie in the file; every mesh of a frame takes at least 6 bytes.
    if (!in.Ok() || frames > (m_Size - kHeaderSize) / 4 || meshes > m_Size)
        RaiseFileError("Error reading %s%s", path, FoundFileNote(path).c_str());
    m_FrameCount = frames;
    m_MeshCount = meshes;
    // A name that fills all 32 bytes has no terminating zero, so the length is limited explicitly.
    m_ModelName.assign(reinterpret_cast<const char*>(model),
                       strnlen(reinterpret_cast<const char*>(model), 32));
}

// Does nothing for an action held in a buffer, which has no region.
void GModelAction::TouchFrameTable() {
    if (gFileMgr != nullptr && m_Region != 0)
        gFileMgr->TouchRegion(m_Region, static_cast<std::int32_t>(kHeaderSize),
                              static_cast<std::int32_t>(m_FrameCount * 4));
}

void GModelAction::ResetMeshState() {
    // Minus one means that no frame is in place yet, so Interpolate would head for frame 0.
    m_CurrentFrame = -1;
    m_MeshStates.assign(m_MeshCount, MeshState{});
    m_MeshBoxes.assign(m_MeshCount, kEmptyBox);
}

// The frame table gives the absolute offset of the frame's first block. Blocks follow one another
// in mesh order, each with a 16-bit field, which is not examined, and a 32-bit length. Reaching
// mesh 2 means stepping over blocks 0 and 1. A result with null data means not found, and
// otherwise it points straight into m_Data.
GModelAction::Bytes GModelAction::FindBlock(int frame, int mesh) const {
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= m_FrameCount || mesh < 0 ||
        static_cast<std::uint32_t>(mesh) >= m_MeshCount)
        return {};
    ByteReader table(m_Data + kHeaderSize + 4 * static_cast<std::size_t>(frame), 4);
    const std::uint32_t offset = table.U32();
    if (offset >= m_Size) {
        LogRenderProblem("Frame %d of action %s lies outside the file", frame, m_Name.c_str());
        return {};
    }
    ByteReader in(m_Data + offset, m_Size - offset);
    for (int m = 0;; ++m) {
        in.U16();
        const std::uint32_t length = in.U32();
        const std::uint8_t* block = in.Take(length);
        if (block == nullptr) {
            LogRenderProblem("Frame %d of action %s is cut short", frame, m_Name.c_str());
            return {};
        }
        if (m == mesh)
            return {block, length};
    }
}

// Adds the stored offsets, times scale, to the group's first n vertices. A scale of 1 applies
// them, -1 takes them back, and a fraction applies that share. Returns whether any vertex had a
// nonzero code, and false when the record is rejected. m_Model must not be null.
bool GModelAction::ApplyDeltas(const Bytes& payload, int mesh, float scale) {
    ByteReader in(payload.data, payload.size);
    const std::uint16_t groupIndex = in.U16();
    const std::uint16_t n = in.U16();
    GMeshGroup* group = m_Model->GetGroup(mesh, groupIndex);
    // Four codes fit in a byte, and there is always one byte more than n / 4: 8 vertices take 3
    // bytes, as do 9.
    const std::uint8_t* codes = in.Take(n / 4 + 1);
    if (group == nullptr || codes == nullptr || n > group->GetVertexCount()) {
        LogRenderProblem("Action %s: bad delta record for mesh %d", m_Name.c_str(), mesh);
        return false;
    }
    // This first pass adds up the bytes the codes ask for, so a record cut short is refused before
    // any vertex has moved.
    std::size_t need = 0;
    bool moved = false;
    for (int i = 0; i < n; ++i) {
        // Codes are packed from the low bits up. Vertex 5 uses byte 1 shifted right by 2.
        const int code = (codes[i / 4] >> (2 * (i % 4))) & 3;
        need += kDeltaBytes[code];
        moved = moved || code != 0;
    }
    if (need > in.Left()) {
        LogRenderProblem("Action %s: delta record for mesh %d is cut short", m_Name.c_str(), mesh);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const int code = (codes[i / 4] >> (2 * (i % 4))) & 3;
        GVector3 d;
        switch (code) {
        case 1:
            for (int c = 0; c < 3; ++c)
                d[c] = DecodeDeltaByte(in.U8());
            break;
        case 2:
            for (int c = 0; c < 3; ++c)
                d[c] = DecodeDelta16(in.U16());
            break;
        case 3:
            for (int c = 0; c < 3; ++c)
                d[c] = in.F32();
            break;
        default:
            // Code 0 leaves the vertex alone and has no data to read.
            continue;
        }
        group->m_Positions[i] = group->m_Positions[i] + d * scale;
    }
    return moved;
}

// Runs the records of one mesh block in stored order. For Blend, t is the absolute position
// between the two frames and d the step since the last call. The mesh index must already be valid
// for the model, whose meshes are accessed here without Touch.
void GModelAction::ApplyBlock(int frame, int mesh, Apply mode, float t, float d, bool undo) {
    const Bytes block = FindBlock(frame, mesh);
    // This return must come before m_MeshStates is indexed, because FindBlock is what rejects a
    // mesh the action does not have.
    if (block.data == nullptr)
        return;
    GMesh& target = m_Model->m_Meshes[mesh];
    MeshState& state = m_MeshStates[mesh];
    std::uint8_t flags = 0;
    // A return inside this function ends only the current record; the walk goes on with the next
    // one.
    ForEachRecord(block.data, block.size, [&](const Record& r) {
        if (mode == Apply::DeltasOnly) {
            if (r.type == kRecordDeltas)
                ApplyDeltas({r.payload, r.size}, mesh, undo ? -1.0f : 1.0f);
            return;
        }
        switch (r.type) {
        case kRecordPositions: {
            ByteReader in(r.payload, r.size);
            GMeshGroup* group = m_Model->GetGroup(mesh, in.U16());
            const std::uint16_t n = in.U16();
            if (group == nullptr || n > group->GetVertexCount() ||
                std::size_t(n) * 12 > in.Left()) {
                LogRenderProblem("Action %s: bad position record for mesh %d", m_Name.c_str(),
                                 mesh);
                return;
            }
            // Blending moves each vertex the rest of its way to the stored position by the
            // share of the way still to go, so the frame is reached exactly at t = 1.
            const float share = mode == Apply::Set || t >= 1.0f ? 1.0f
                                : m_Fraction < 1.0f             ? d / (1.0f - m_Fraction)
                                                                : 0.0f;
            // Going from fraction 0.25 to 0.5 gives a share of 0.25 / 0.75, a third. A vertex on
            // its way from 0 to 10 stands at 2.5 and moves a third of the remaining 7.5, to 5. A
            // share of 1 copies the stored value and so avoids rounding.
            for (int i = 0; i < n; ++i) {
                GVector3 p;
                p.x = in.F32();
                p.y = in.F32();
                p.z = in.F32();
                GVector3& v = group->m_Positions[i];
                v = share == 1.0f ? p : v + (p - v) * share;
            }
            flags |= kMeshVerticesReplaced;
            break;
        }
        case kRecordDeltas:
            // Blending adds only the step d each time. Calls at 0.25 and then 1 add 0.25 and 0.75
            // of the offset, which together make the whole.
            if (ApplyDeltas({r.payload, r.size}, mesh, mode == Apply::Set ? 1.0f : d))
                flags |= kMeshDeltas;
            break;
        case kRecordTransform: {
            if (r.size < 48)
                return LogRenderProblem("Action %s: short transform record", m_Name.c_str());
            const GMatrix m = ReadMatrix(r.payload);
            if (mode == Apply::Set || t >= 1.0f) {
                // The decomposed matrix becomes the starting point for later blends. Unlike
                // vertices, a transform is always blended from this saved start with the absolute
                // t, so nothing builds up from call to call.
                DecomposeMatrix(m, state.current);
                target.m_Transform = m;
            } else {
                // The target is decomposed once per frame and kept, since several blend calls
                // usually head for the same one.
                if (state.nextFrame != frame) {
                    DecomposeMatrix(m, state.next);
                    state.nextFrame = frame;
                }
                state.current.InterpolateToMatrix(t, state.next, target.m_Transform);
            }
            flags |= kMeshTransformChanged;
            break;
        }
        case kRecordBox: {
            if (r.size < 24)
                return LogRenderProblem("Action %s: short box record", m_Name.c_str());
            const GBox box = ReadOrderedBox(r.payload);
            if (mode == Apply::Set || t >= 1.0f) {
                m_MeshBoxes[mesh] = box;
                target.m_Bounds = box;
            } else {
                // During a blend the mesh gets a box around both the last box reached and the
                // coming one: x ranges 0 to 4 and 2 to 6 give 0 to 6. m_MeshBoxes itself changes
                // only when the frame is reached.
                GBox merged = m_MeshBoxes[mesh];
                MergePoint(merged, box.pmin);
                MergePoint(merged, box.pmax);
                target.m_Bounds = merged;
            }
            break;
        }
        default:
            break;
        }
    });
    target.m_MeshFlags |= flags;
    target.m_TotalMeshFlags |= flags;
}

// Applies only the records of this one frame and does not replay earlier ones. A frame stored as
// deltas is added to whatever pose the model holds, so such frames need their predecessors applied
// first.
bool GModelAction::SetFrame(int frame) {
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= m_FrameCount)
        return false;
    m_Fraction = 0.0f;
    if (frame == 0)
        ResetMeshState();
    if (m_Model != nullptr) {
        // The action and the model may differ in mesh count, so only the meshes both have are
        // touched. GetMeshCount also touches the model before ApplyBlock reaches into its meshes.
        const int meshes = std::min<int>(static_cast<int>(m_MeshCount), m_Model->GetMeshCount());
        for (int m = 0; m < meshes; ++m)
            ApplyBlock(frame, m, Apply::Set, 1.0f, 1.0f, false);
        m_Model->m_ChangeFlags = 0xFFFFFFFFu;
        m_Model->m_CurAction = this;
    }
    m_CurrentFrame = frame;
    return true;
}

// Moves the model to position t between the current frame and the next, where t is absolute and
// not a step. Nothing happens after the last frame, so looping needs a SetFrame(0), nor for a NaN,
// the one value that fails t == t.
void GModelAction::Interpolate(float t) {
    const int next = m_CurrentFrame + 1;
    if (next < 0 || static_cast<std::uint32_t>(next) >= m_FrameCount || !(t == t))
        return;
    const float d = t - m_Fraction;
    if (m_Model != nullptr) {
        const int meshes = std::min<int>(static_cast<int>(m_MeshCount), m_Model->GetMeshCount());
        for (int m = 0; m < meshes; ++m)
            ApplyBlock(next, m, Apply::Blend, t, d, false);
        m_Model->m_ChangeFlags = 0xFFFFFFFFu;
        m_Model->m_CurAction = this;
    }
    // m_Fraction changes only after the blocks have run, because ApplyBlock still needs the old
    // value. Reaching 1 makes the next frame current and starts again from 0.
    if (t >= 1.0f) {
        m_CurrentFrame = next;
        m_Fraction = 0.0f;
    } else {
        m_Fraction = t;
    }
}

bool GModelAction::GetMeshTransformAt(GMatrix& out, int frame, int mesh) {
    if (m_FrameCount > 0 && mesh >= 0 && static_cast<std::uint32_t>(mesh) < m_MeshCount) {
        const int last = std::min<int>(frame, static_cast<int>(m_FrameCount) - 1);
        // A frame without a transform record leaves the earlier one in force, so the search runs
        // backward. With records in frames 0 and 3, asking for frame 5 looks at 5 and 4 and
        // returns the one from 3. Frames past the end are treated as the last.
        for (int f = last; f >= 0; --f) {
            const Bytes block = FindBlock(f, mesh);
            bool found = false;
            ForEachRecord(block.data, block.size, [&](const Record& r) {
                if (!found && r.type == kRecordTransform && r.size >= 48) {
                    out = ReadMatrix(r.payload);
                    found = true;
                }
            });
            if (found)
                return true;
        }
    }
    // A mesh moved by deltas alone keeps the transform it has.
    LogRenderProblem("Mesh %d not found in action %s", mesh, m_Name.c_str());
    // out is filled even when the result is false: with the model's present mesh transform, or
    // with identity when there is no such mesh.
    const GMesh* current = m_Model != nullptr ? m_Model->GetMesh(mesh) : nullptr;
    out = current != nullptr ? current->m_Transform : GMatrix::kIdentity;
    return false;
}

// Any position or delta record after frame 0 counts as movement, whatever values it holds.
// Transform records count only when their bytes differ from the transform at frame 0. An action of
// a single frame gives false.
bool GModelAction::MeshIsAnimated(int mesh) {
    GMatrix first;
    GetMeshTransformAt(first, 0, mesh);
    bool animated = false;
    for (std::uint32_t f = 1; f < m_FrameCount && !animated; ++f) {
        const Bytes block = FindBlock(static_cast<int>(f), mesh);
        ForEachRecord(block.data, block.size, [&](const Record& r) {
            if (r.type == kRecordPositions || r.type == kRecordDeltas)
                animated = true;
            else if (r.type == kRecordTransform && r.size >= 48) {
                const GMatrix m = ReadMatrix(r.payload);
                animated = animated || std::memcmp(&m.m, &first.m, sizeof m.m) != 0;
            }
        });
    }
    return animated;
}

void GModelAction::ApplyMeshFrame(int frame, int mesh, bool undo) {
    if (m_Model == nullptr || mesh < 0 || mesh >= m_Model->GetMeshCount())
        return;
    // Restricted to deltas because adding an offset can be taken back by subtracting it, while the
    // other records overwrite what was there. The current frame, the fraction and the change flags
    // stay as they are.
    ApplyBlock(frame, mesh, Apply::DeltasOnly, 1.0f, 1.0f, undo);
}

} // namespace render
