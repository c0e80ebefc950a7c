/*
 * Lights a model from the floor beneath it and puts its shadow there. A draw samples the floor
 * when the model is new or has moved, feeds the colour into a ring of four whose average is the
 * light colour, and then hands over to the renderer's draw. One floor scene serves all models;
 * while it is 0 the default probe finds no floor. Setting a light colour directly fills the whole
 * ring, so it takes effect without easing.
 */
#include "app/anim/game_model.h"

#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"
#include "engine/display/state_cookies.h"
#include "engine/render/render_context.h"
#include "engine/render/render_settings.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_state.h"

namespace {

std::uint32_t gFloorScene = 0;

// How far below a point the floor is looked for.
constexpr float kFloorDepth = 100000.0f;

// The sample points around a position (x, z): the position, six at 12 and six at 24 units.
constexpr float kSampleOffsets[13][2] = {
    {0, 0},        {0, 12},        {-10.392f, -6}, {10.392f, -6},   {0, -12},
    {-10.392f, 6}, {10.392f, 6},   {0, 24},        {-20.784f, -12}, {20.784f, -12},
    {0, -24},      {-20.784f, 12}, {20.784f, 12}};

} // namespace

void GameModel::RegisterCreator(Ventrix& engine) {
    engine.AddModelFactory(
        0, [](const char* name, int, int, void*) -> GResource* { return new GameModel(name, 0); },
        nullptr);
    engine.m_ModelFactories.m_UseDefaultType = true;
    engine.m_ModelFactories.m_DefaultType = 0;
}

void GameModel::SetFloorScene(std::uint32_t sceneHandle) {
    gFloorScene = sceneHandle;
}

GameModel::GFloorProbe& GameModel::FloorProbe() {
    // Handed out by reference: assigning to it swaps the probe for every model at once.
    static GFloorProbe probe = &ProbeSceneFloor;
    return probe;
}

bool GameModel::ProbeFloor(GVector3& point, std::uint32_t* color) {
    return FloorProbe()(point, color);
}

bool GameModel::ProbeSceneFloor(GVector3& point, std::uint32_t* color) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || gFloorScene == 0)
        return false;
    GVector3 hit;
    std::uint32_t light = 0;
    const GVector3 below(point.x, point.y - kFloorDepth, point.z);
    if (!render::RayTestScene(*engine, gFloorScene, point, below, nullptr, 0, &hit, nullptr,
                              nullptr, &light, nullptr))
        return false;
    point = hit;
    if (color != nullptr)
        *color = light;
    return true;
}

render::GModel* GameModel::Clone(const char* name) {
    return new GameModel(*this, name);
}

void GameModel::SetShadowEnabled(bool enabled) {
    ::SetShadowEnabled(m_Flags, m_ChangeFlags, enabled);
}

GVector3 GameModel::GetPosition() {
    // A billboard stands at its turning centre once that is known (its flag says so: the
    // origin is a centre like any other), else where its transform puts it.
    if (m_Flags & render::kModelBillboard)
        return (m_Flags & render::kModelForwardCenterValid) ? GetForwardCenter()
                                                            : m_Transform.GetRow(3);
    return GetBounds().GetCenter();
}

bool GameModel::SampleLight(GVector3& position, GVector3& color) {
    int hits = 0;
    float sum[3] = {0, 0, 0};
    bool centre = false;
    for (int i = 0; i < 13; ++i) {
        GVector3 p(position.x + kSampleOffsets[i][0], position.y,
                   position.z + kSampleOffsets[i][1]);
        std::uint32_t light = 0;
        if (!ProbeFloor(p, &light))
            continue;
        ++hits;
        for (int c = 0; c < 3; ++c)
            sum[c] += static_cast<float>(light >> (8 * c) & 0xFF);
        if (i == 0) {
            centre = true;
            position.y = p.y;
        }
    }
    // Only hits count in the average, scaled to 0 to 1: red 255 and 51 from two hits give 306 /
    // 510 = 0.6. The grey for no hit comes with a false result.
    color = hits == 0 ? GVector3(0.5f, 0.5f, 0.5f)
                      : GVector3(sum[0], sum[1], sum[2]) * (1.0f / (hits * 255.0f));
    return centre;
}

void GameModel::UpdateLighting() {
    if (!IsVisible() || mFixedLighting)
        return;
    GVector3 p = GetPosition(), color;
    if (SampleLight(p, color))
        SetLightColor(color);
}

void GameModel::SetVisible(bool visible) {
    // Visibility changes first because UpdateLighting skips a hidden model; a model just shown is
    // lit for where it stands now.
    render::GModel::SetVisible(visible);
    UpdateLighting();
}

void GameModel::SetLightColor(const GVector3& color) {
    render::GModel::SetLightColor(color);
    for (GVector3& sample : mLightSamples)
        sample = color;
    mSampleIndex = 0;
}

void GameModel::AddLightSample(const GVector3& color) {
    mLightSamples[mSampleIndex] = color;
    mSampleIndex = (mSampleIndex + 1) % 4;
    GVector3 sum;
    for (const GVector3& sample : mLightSamples)
        sum = sum + sample;
    // The base setter is called because the override would overwrite the ring with the average.
    // Going from 0.2 to 0.6, successive samples give 0.3, 0.4, 0.5 and 0.6.
    render::GModel::SetLightColor(sum * 0.25f);
}

bool GameModel::IsRelighting() const {
    const int shade = render::RenderContext().settings.modelShadeMode;
    return !mFixedLighting && mRelightCountdown >= 1 &&
           (shade == render::kModelFlat || shade == render::kModelDiffuse);
}

void GameModel::Draw(GRect* rect) {
    if (!IsVisible())
        return;
    const int shade = render::RenderContext().settings.modelShadeMode;
    const bool relight =
        !mFixedLighting && (shade == render::kModelFlat || shade == render::kModelDiffuse);
    const bool floor = (m_Flags & render::kModelShadow) != 0 && !mFixedShadow;
    const bool shadowOn = (m_Flags & render::kModelShadow) != 0;
    if (relight || floor) {
        GVector3 p = GetPosition();
        int probed = 0; // 0 not probed, 1 over the floor, 2 off it
        if (relight) {
            const float dx = p.x - mLastLitX, dz = p.z - mLastLitZ;
            // Height does not count. Once the countdown has run out the last lit place stays put,
            // so slow drift adds up until it passes one unit.
            if (mRelightCountdown != kSampleNow && dx * dx + dz * dz > 1.0f) {
                m_ChangeFlags |= kModelChangedShadow;
                mRelightCountdown = kSampleNow;
            }
            if (mRelightCountdown >= 1) {
                if (mRelightCountdown == kSampleNow) {
                    GVector3 color;
                    const bool hit = SampleLight(p, color);
                    probed = hit ? 1 : 2;
                    if (hit)
                        AddLightSample(color);
                } else {
                    // Index + 3 is the slot written last: with the index at 0 it is slot 3. It
                    // never equals the slot being overwritten, so passing a reference into the
                    // ring works.
                    AddLightSample(mLightSamples[(mSampleIndex + 3) % 4]);
                }
                mLastLitX = p.x;
                mLastLitZ = p.z;
                --mRelightCountdown;
            }
        }
        if (floor) {
            // A light sample has already moved p onto the floor or found none there, so another
            // ray is needed only when this draw took no sample.
            if (probed == 0)
                probed = ProbeFloor(p, nullptr) ? 1 : 2;
            if (probed == 1)
                m_ShadowPos = GVector3(p.x, p.y + 0.5f, p.z);
            else
                SetShadowEnabled(false);
        }
    }
    render::GModel::Draw(rect);
    // A missing floor hides the shadow for this draw only; without putting the flag back, the next
    // draw would no longer look for a floor.
    SetShadowEnabled(shadowOn);
}

bool GameModel::Persist(GPersistState& s) {
    bool ok = render::GModel::Persist(s);
    ok = PersistBool(s, "mFixedLighting", mFixedLighting, false) && ok;
    ok = PersistBool(s, "mFixedShadow", mFixedShadow, false) && ok;
    // The ring is not saved, so it is refilled from the colour; otherwise the next sample would be
    // averaged with colours from before the load.
    SetLightColor(m_LightColor);
    return ok;
}
