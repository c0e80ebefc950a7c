#pragma once
// A model action: the recorded animation of one model's meshes, stored frame by frame in an
// ".act" file (new vertex positions, packed vertex deltas, mesh transforms and boxes per
// frame and mesh). Applying frames changes the model's vertices, mesh transforms, boxes and
// flags directly. Every offset, length, group and count of the file is checked before use:
// a damaged header ends the load, a damaged record is skipped and logged.
#include "engine/core/decompose.h"
#include "engine/core/matrix.h"
#include "engine/core/vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

class GModel;

class GModelAction {
public:
    GModelAction();
    // Opens "<name>.act" through the file manager ("default.act" when it is missing) and finds
    // or creates the model it names through the engine.
    explicit GModelAction(const char* name);
    // An action over an image already in memory, driving the given model.
    GModelAction(const char* name, std::vector<std::uint8_t> image, GModel* model);
    // A copy with its own file; a null name keeps the source's.
    GModelAction(const GModelAction& source, const char* name);
    virtual ~GModelAction();
    GModelAction& operator=(const GModelAction&) = delete;
    virtual GModelAction* Clone(const char* name);

    // Applies one whole frame; false (nothing done) for a frame outside the action.
    bool SetFrame(int frame);
    // Moves from the current frame towards the next by the fraction t (0..1); t >= 1
    // completes the next frame.
    void Interpolate(float t);
    // The mesh transform in effect at a frame. When no frame up to it holds one the mesh's
    // current transform is given (logged) and the answer is false.
    bool GetMeshTransformAt(GMatrix& out, int frame, int mesh);
    // Whether any frame after the first moves or changes the mesh.
    bool MeshIsAnimated(int mesh);
    // Adds (subtracts with undo) the vertex deltas of one mesh at one frame.
    void ApplyMeshFrame(int frame, int mesh, bool undo);
    void ResetMeshState();
    void SetModel(GModel* model) { m_Model = model; }
    void TouchFrameTable();

    const char* GetName() const { return m_Name.c_str(); }
    GModel* GetModel() const { return m_Model; }
    const std::string& GetModelName() const { return m_ModelName; }
    int GetFrameCount() const { return static_cast<int>(m_FrameCount); }
    int GetMeshCount() const { return static_cast<int>(m_MeshCount); }
    int GetCurrentFrame() const { return m_CurrentFrame; }
    float GetFraction() const { return m_Fraction; }
    const GBox& GetMeshBox(int mesh) const { return m_MeshBoxes[mesh]; }

    static float DecodeDeltaByte(std::uint8_t value);
    static float DecodeDelta16(std::uint16_t value);

private:
    struct MeshState {
        float scale[3] = {1.0f, 1.0f, 1.0f};
        GTransformParts current; // slot 1: the transform of the current frame
        GTransformParts next;    // slot 2: that of the next frame
        int nextFrame = -1;      // the frame slot 2 holds, -1 = empty
    };
    struct Bytes {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };
    enum class Apply { Set, Blend, DeltasOnly };

    void Open(const char* name);
    void ReadHeader(const char* path);
    void Close();
    // The block of a mesh in a frame; empty when it is not there.
    Bytes FindBlock(int frame, int mesh) const;
    void ApplyBlock(int frame, int mesh, Apply mode, float t, float d, bool undo);
    bool ApplyDeltas(const Bytes& payload, int mesh, float scale);

    std::string m_Name;
    std::uint32_t m_File = 0;
    std::uint32_t m_Region = 0;
    std::vector<std::uint8_t> m_Image; // the image when it is not a mapped region
    const std::uint8_t* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::uint32_t m_FrameCount = 0;
    std::uint32_t m_MeshCount = 0;
    std::string m_ModelName;
    GModel* m_Model = nullptr;
    int m_CurrentFrame = -1;
    float m_Fraction = 0.0f;
    std::vector<MeshState> m_MeshStates;
    std::vector<GBox> m_MeshBoxes;
};

} // namespace render
