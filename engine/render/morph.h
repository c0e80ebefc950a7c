#pragma once
// A morph moves the models an animation drives from their pose now to the pose the animation
// gives them at one frame, over a number of frames, blending every vertex in world space.
// The meshes take the target pose's transforms as soon as the morph loads; only the vertex
// arrays carry the blend, and at the end they hold the target pose's vertices exactly.
#include "engine/core/matrix.h"
#include "engine/core/notify.h"
#include "engine/core/render_services.h"

#include <vector>

namespace render {

class GAnimation;
class GModel;

class GMorph : public ::GMorph {
public:
    // Registers with the animation, which clears the reference when it goes first.
    GMorph(GAnimation* source, int targetFrame, int frameCount, const GMatrix* transform);
    ~GMorph() override;

    void Load() override;
    int Unload() override;
    int Lock() override;
    int Unlock() override;

    void Play(const GNotification* notification);
    void Stop(bool keepNotification);
    void Update(int elapsedMs) override;
    void SetFrameCount(int frames);
    int GetCurrentStep() const override { return m_CurFrame; }
    int GetStepCount() const override { return m_NumFrames; }

    bool IsPlaying() const { return m_Playing; }
    GAnimation* GetSource() const { return m_Source; }
    // The animation is going away.
    void ForgetSource() { m_Source = nullptr; }

    int m_TargetFrame;
    GMatrix m_Transform;
    bool m_HasTransform = false;
    int m_CurFrame = 0;
    int m_NumFrames;
    int m_ElapsedTime = 0;
    GNotification m_Notify;
    int m_FrameRate = 0;

private:
    struct MeshRecord {
        GModel* model;
        int mesh;
        GMatrix inverse; // world to mesh space at the target pose
    };
    struct GroupRecord {
        GModel* model;
        int mesh;
        int group;
        int meshRecord;
        std::vector<GVector3> from, to; // world space
        std::vector<GVector3> target;   // the target pose's own vertices
    };
    void Blend(float t);
    // Ends the morph at its last frame: posts its notification and releases its lock.
    void Finish();

    GAnimation* m_Source;
    bool m_Playing = false;
    std::vector<GModel*> m_Models;
    std::vector<MeshRecord> m_MeshRecords;
    std::vector<GroupRecord> m_Groups;
};

} // namespace render
