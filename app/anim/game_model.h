#pragma once
// The game's model: the renderer's model lit from the scene it stands in. Its light colour is
// sampled from the light maps of the floor around it and eased over four frames after a move,
// and its shadow is placed on the floor under it.
#include "engine/render/model.h"

#include <cstdint>

class Ventrix;

class GameModel : public render::GModel {
public:
    using render::GModel::GModel;
    // A copy of the source's model part; the copy's own members start at their defaults.
    GameModel(GameModel& source, const char* name) : render::GModel(source, name) {}

    // Enters the game's model creator in the engine's list as id 0 and makes it the default,
    // so every model the engine creates by name is a GameModel; another id falls back to the
    // engine's plain model.
    static void RegisterCreator(Ventrix& engine);
    // The scene whose floor lights models and carries their shadows (0: none, nothing hits).
    static void SetFloorScene(std::uint32_t sceneHandle);
    // A vertical ray through the point against the floor scene: on a hit the point moves onto
    // the floor and the light-map colour there (red, green, blue in bytes 0, 1, 2) is given.
    static bool ProbeFloor(GVector3& point, std::uint32_t* color);
    // What ProbeFloor asks (the floor scene's ray test unless replaced).
    using GFloorProbe = bool (*)(GVector3& point, std::uint32_t* color);
    static GFloorProbe& FloorProbe();

    GModel* Clone(const char* name) override;
    void SetVisible(bool visible) override;
    void SetLightColor(const GVector3& color) override;
    void Draw(GRect* rect) override;
    bool Persist(GPersistState& state) override;
    virtual void AddLightSample(const GVector3& color);

    // Shadow drawn or left out from the next draw on; the model is marked changed when it
    // changes.
    void SetShadowEnabled(bool enabled);
    // Where the model stands: a billboard's forward centre (else its placement), otherwise the
    // centre of its bounds.
    GVector3 GetPosition();
    // The light around the position from 13 floor probes; true when the position itself is over
    // the floor (its height then becomes the floor's).
    bool SampleLight(GVector3& position, GVector3& color);
    // Samples the light now unless the light is fixed or the model hidden.
    void UpdateLighting();
    // Its next draws still blend in fresh light samples, so it looks different each time.
    bool IsRelighting() const;

    bool mFixedLighting = false;
    bool mFixedShadow = false;

    // Where the model was drawn in each screen buffer, and until which frame it counts as
    // changed: a view that redraws only what changed keeps every buffer's areas right.
    static constexpr int kScreenBuffers = 3;
    const GRect& GetDrawnRect(int buffer) const { return mDrawnRects[Wrap(buffer)]; }
    void SetDrawnRect(int buffer, const GRect& rect) {
        mDrawnRects[Wrap(buffer)] = rect;
        mLastBuffer = Wrap(buffer);
    }
    // The rectangle of the buffer drawn last.
    const GRect& GetLastDrawnRect() const { return mDrawnRects[mLastBuffer]; }
    int mChangedUntil = 0;

    // A moved model samples once, then re-adds that sample on the next three frames.
    static constexpr int kSampleNow = 4;

private:
    static int Wrap(int buffer) {
        return ((buffer % kScreenBuffers) + kScreenBuffers) % kScreenBuffers;
    }
    static bool ProbeSceneFloor(GVector3& point, std::uint32_t* color);

    float mLastLitX = 0.0f, mLastLitZ = 0.0f;
    int mRelightCountdown = kSampleNow;
    GVector3 mLightSamples[4] = {m_LightColor, m_LightColor, m_LightColor, m_LightColor};
    int mSampleIndex = 0;
    GRect mDrawnRects[kScreenBuffers];
    int mLastBuffer = 0;
};
