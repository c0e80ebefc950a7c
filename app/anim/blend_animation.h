#pragma once
// A blend animation turns part of a model (an actor's head) to a pose between the first and
// the last frame of a short animation file, on top of whatever the body does, and moves there
// frame by frame. Its owner (the head-turn controller) drives it: it is not in the engine's
// table and the engine does not play it.
#include "app/anim/anim_base.h"
#include "engine/core/matrix.h"
#include "engine/core/notify.h"

#include <memory>
#include <vector>

namespace render {
class GModel;
class GModelAction;
struct GMesh;
} // namespace render

class BlendAnimation : public AnimBase {
public:
    struct BlendMeshRecord {
        int mMesh = 0;
        render::GMesh* mpMesh = nullptr;
        // Per frame: the mesh's transform at the frame relative to its transform at frame 0.
        std::vector<GMatrix> mRelative;
        GMatrix mBase;
        // The transform this blend last gave the mesh.
        GMatrix mWritten;
        bool mLocked = false;
        bool mBaseStale = true;
    };

    explicit BlendAnimation(const char* name) : AnimBase(name, 0, ".anm") {}
    ~BlendAnimation() override;
    const char* GetTypeName() const override { return "blend"; }
    void Resume() override {}

    void AttachModel(render::GModel* model);
    void LockMeshes();
    void UnlockMeshes();
    // Holds the notification until the frame is reached; the one held before is posted now.
    void SetTarget(int frame, const GNotification* notification);
    void SetTargetZero(const GNotification* notification) { SetTarget(0, notification); }
    void Advance(int elapsedMs);
    void SnapToRest();
    float GetYawRange();
    float GetPitchRange();
    void ApplyFrame(int frame);

    int GetCurrentFrame() const { return mCurrent; }
    int GetTargetFrame() const { return mTarget; }
    int GetAccumulated() const { return mAccumulated; }
    const std::vector<BlendMeshRecord>& GetRecords() const { return mRecords; }

protected:
    render::GAnimation* MakeEmpty(const char* name) const override {
        return new BlendAnimation(name);
    }

private:
    float RangeAbout(int axis);

    render::GModel* mModel = nullptr;
    render::GModelAction* mAction = nullptr;
    int mAccumulated = 0;
    int mTarget = 0;
    int mCurrent = 0;
    // The frame whose vertex deltas the meshes hold.
    int mCurrentApplied = 0;
    std::vector<BlendMeshRecord> mRecords;
    GNotification mNotify;
};

// A blend animation made directly (not through the engine's table), loaded when asked.
std::unique_ptr<BlendAnimation> CreateBlendAnimation(const char* name, bool load);
