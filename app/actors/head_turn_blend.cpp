/*
 * Plays the head turns of a real model through blend animations. The source returned by
 * BlendHeadTurnPlayers loads one animation per direction, binds it to the model and wraps it in an
 * adapter that passes each call on to the blend. HeadTurn::Init for a model feeds that source to
 * the general Init, which does the measuring.
 */
#include "app/actors/head_turn.h"

#include "app/actors/character_info.h"
#include "app/anim/blend_animation.h"
#include "engine/render/model.h"

#include <cmath>

namespace {

class BlendHeadTurnPlayer : public HeadTurnPlayer {
public:
    BlendHeadTurnPlayer(std::unique_ptr<BlendAnimation> blend, int direction)
        : mBlend(std::move(blend)), mDirection(direction) {}
    int GetFrameCount() override { return mBlend->m_NumFrames; }
    float GetEndAngle() override {
        const bool yaw = mDirection == kHeadLeft || mDirection == kHeadRight;
        // The sign is dropped here; HeadTurn::Init gives the limits theirs by direction.
        return std::fabs(yaw ? mBlend->GetYawRange() : mBlend->GetPitchRange());
    }
    void PlayTo(int frame) override { mBlend->SetTarget(frame, nullptr); }
    void PlayToRest() override { mBlend->SetTargetZero(nullptr); }
    void SnapToRest() override { mBlend->SnapToRest(); }
    void Advance(int ms) override { mBlend->Advance(ms); }
    int GetFrame() const override { return mBlend->GetCurrentFrame(); }
    int GetTarget() const override { return mBlend->GetTargetFrame(); }

private:
    std::unique_ptr<BlendAnimation> mBlend;
    int mDirection;
};

} // namespace

// The source keeps the bare model pointer, so the model has to outlive it.
HeadTurnPlayerSource BlendHeadTurnPlayers(render::GModel* model) {
    return [model](const std::string& name, int direction) -> std::unique_ptr<HeadTurnPlayer> {
        if (model == nullptr)
            return nullptr;
        std::unique_ptr<BlendAnimation> blend = CreateBlendAnimation(name.c_str(), true);
        if (!blend || blend->m_NumFrames < 1)
            return nullptr;
        blend->AttachModel(model);
        // Records are looked at after attaching: none means the blend has nothing to pose on this
        // model, and Init then fails.
        if (blend->GetRecords().empty())
            return nullptr;
        // The head's meshes are posed by the turn for as long as the actor has it: their lock
        // count says so to whatever else would pose them, and the blend lets go when it goes.
        blend->LockMeshes();
        return std::make_unique<BlendHeadTurnPlayer>(std::move(blend), direction);
    };
}

bool HeadTurn::Init(render::GModel* model, const CharacterInfo& info, const GVector3& headCenter,
                    float headRadius) {
    // Tested before GetName, which the general Init needs for the animation names.
    if (model == nullptr)
        return false;
    return Init(model->GetName(), info, headCenter, headRadius, BlendHeadTurnPlayers(model));
}
