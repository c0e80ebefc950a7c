#pragma once
// The walk figure of an actor in the engine: its model, posed by its walk animations. The pose
// is the hip vertex in the world and the heading from the hip to the hip mesh's forward
// vertex; the feet set the height. A character may have a heading model ("dor_" and the model
// name): while a walk animation drives it, the heading is read from its first triangle, which
// the animation turns with the body where the hips would sway. The walk animations are driven
// by the walker, not by the engine's frame, so a walk advances exactly by the walker's slices.
#include "app/actors/walk_figure.h"
#include "engine/core/handle.h"
#include "engine/core/matrix.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Ventrix;
struct CharacterInfo;
namespace render {
class GAnimation;
class GModel;
class GMorph;
} // namespace render

class ModelWalkFigure : public WalkFigure {
public:
    // The model must be loaded; the walk animations are loaded by the character's names.
    ModelWalkFigure(Ventrix& engine, std::uint32_t model, const CharacterInfo& info,
                    std::uint32_t scene, const std::string& floorModel);
    ~ModelWalkFigure() override;
    ModelWalkFigure(const ModelWalkFigure&) = delete;
    ModelWalkFigure& operator=(const ModelWalkFigure&) = delete;

    // Loads the four walk animations (start, continue, turn left, turn right); an empty name
    // keeps the slot's animation. False at the first that does not exist.
    bool SetWalkAnims(const std::string& start, const std::string& cont, const std::string& left,
                      const std::string& right) override;
    void GetModels(Models& out) const override;
    std::string GetAnimName(int slot) const override;

    bool HasAnim(int slot) const override;
    void PlayWalkAnim(int slot, int startFrame, bool blend) override;
    bool ResumeWalkAnim(int slot, const GVector3& position, float heading) override;
    void StopWalkAnim() override;
    void ShowStandPose() override;
    bool IsPlaying() const override;
    int GetFrameTime() const override;
    void Advance(int ms) override;
    void GetPose(GVector3& position, float& heading) override;
    void MoveModels(const GVector3& offset, float turn, const GVector3& pivot) override;
    float FindFloorHeight(const GVector3& position, std::string& floorName) override;
    std::string FindFloorName(const GVector3& position) override;
    void ShiftModelsY(float dy) override;
    float WalkCycleSpeed() override;
    float FootprintRadius() override;
    bool MeasureAnimStart(const std::string& name, GVector3& position, float& heading) override;
    void SetClownShoes(bool on) override;
    void UpdateClownShoes() override;

    // A ray down through the scene, against the named model only when one is given: the hit
    // and the name of the model hit. The scene gives the figure its own, which lets a hidden
    // floor model take part; without one the figure tests the scene as it is drawn.
    using FloorRay = std::function<bool(const GVector3& from, const GVector3& to, const char* model,
                                        GVector3& hit, std::string& name)>;
    void SetFloorRay(FloorRay ray) { mFloorRay = std::move(ray); }

    // The heading model, none when the character has none; whether the playing walk
    // animation drives it (the heading is read from it then).
    std::uint32_t GetHeadingModel() const { return mHeadingModel; }
    bool IsHeadingModelUsed() const { return mHeadingModelUsed; }
    bool IsBlending() const;
    // The walk animation playing now (not a blend's), or none.
    const render::GAnimation* GetPlayingAnim() const { return Anim(mPlaying); }

private:
    render::GModel* Model() const;
    render::GModel* HeadingModel() const;
    void LoadHeadingModel();
    // The heading model's triangle: which side runs to the reference point, and the turn
    // that makes its present pose read as the given heading (pi, the rest heading, when an
    // animation starts).
    void SetupHeadingReference(float posedHeading);
    // Places the driven models so that the pose reads the position and heading, the heading
    // model's triangle (when it is used) first measured as reading posedHeading as it stands.
    void PlaceAt(const GVector3& position, float heading, float posedHeading);
    bool HeadingModelHeading(float& heading) const;
    // Every model the playing animation drives: the main model, and the heading model.
    std::vector<render::GModel*> DrivenModels() const;
    // The mesh placements shown now, to be put back after stopping an animation.
    using ShownMeshes = std::vector<std::pair<render::GModel*, std::vector<GMatrix>>>;
    ShownMeshes GetShownMeshes() const;
    static void SetShownMeshes(const ShownMeshes& shown);
    // The first frame's pose of an animation with the models at rest.
    bool MeasureStart(render::GAnimation* a, GVector3& position, float& heading) const;
    void StartBlend(render::GAnimation* a, int frame, const GVector3& position, float heading);
    render::GAnimation* Anim(int slot) const;
    bool Vertex(const int (&axes)[3], GVector3& out) const;
    bool RayDown(const GVector3& from, const GVector3& to, const char* model, GVector3& hit,
                 std::string& name) const;
    void SetupReference();

    Ventrix& mEngine;
    std::uint32_t mModel;
    std::uint32_t mScene;
    std::string mFloorModel;
    FloorRay mFloorRay;
    int mHip[3] = {0, 0, 0};
    int mLeftShoe[3] = {0, 0, 0};
    int mRightShoe[3] = {0, 0, 0};
    float mShoeThickness = 0.0f;
    float mWalkerHeight = 0.0f;
    std::string mModelName;
    std::array<std::uint32_t, 5> mAnims{};
    int mPlaying = kNoAnim;
    // A shoe mesh's transform and each group's look, kept while clown shoes are on.
    struct SavedShoe {
        GMatrix transform;
        struct Look {
            std::uint32_t texture = 0;
            std::string textureName;
            std::uint32_t color = 0;
        };
        std::vector<Look> groups;
    };
    bool mClownShoes = false;
    SavedShoe mSavedShoes[2];
    bool mHasReference = false;
    int mReferenceGroup = 0;
    int mReferenceVertex = 0;
    float mHeadingAdjust = 0.0f;
    std::uint32_t mHeadingModel = 0;
    bool mHeadingModelUsed = false;
    int mHeadingModelReferencePoint = 0;
    int mHeadingModelReferencePoint2 = 1;
    float mHeadingModelAdjust = 0.0f;
    // The blend from the present pose into a walk animation's frame.
    std::unique_ptr<render::GMorph> mBlend;
};
