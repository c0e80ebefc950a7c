/*
 * Draws the current scene from a camera angle of its own inside a UI control. Except in screen
 * mode, Render draws into the screen sprite, CopyOut moves the picture into mViewport, and Draw
 * then shows that copy until mRedraw asks for a new one. Where the render covers pixels outside
 * the control, they are saved before it and put back after the copy. Setters go through Changed,
 * which decides whether sprites are remade and whether a render is due. Sprite sizes follow the
 * mode, the rectangle and the antialias factor, so UpdateSprites has to run when one of these
 * changes.
 */
#include "app/world/stage/sprite_viewport.h"

#include "app/anim/game_model.h"
#include "app/ui/layer.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ventrix.h"
#include "engine/display/display_state.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/sprite.h"
#include "engine/display/sprite_pixels.h"
#include "engine/display/state_cookies.h"
#include "engine/display/surface.h"
#include "engine/render/camera.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_draw.h"
#include "engine/render/model_ops.h"
#include "engine/render/render_context.h"
#include "engine/render/scene_ops.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_state.h"

#include <algorithm>
#include <vector>

namespace {

GRuntimeClass* const kSpriteViewportBases[] = {&Control::sRuntimeClass};

// Uses the load constructor, which sets neither mode nor rectangle; PersistMembers supplies the
// mode, factors, options and sprites.
void* CreateSpriteViewport() {
    return new SpriteViewport(Control::LoadPath{});
}

constexpr char kSpriteName[] = "SpriteViewport";
// The ground shown when the location itself is not drawn.
constexpr std::uint32_t kGrey = 0x323232;

// Rounds up to a multiple of step for values from zero up: 13 with step 4 gives 16, and 16 stays
// 16.
int RoundUp(int value, int step) {
    return (value + step - 1) / step * step;
}

} // namespace

GRuntimeClass SpriteViewport::sRuntimeClass("SpriteViewport", 1, sizeof(SpriteViewport),
                                            GRuntimeClass::kDefaultOrder, &CreateSpriteViewport,
                                            &SpriteViewport::PersistMembers, nullptr, 1,
                                            kSpriteViewportBases, &DeleteInstance<SpriteViewport>);

// The mode is in place before SetRect because OnRectChanged and UpdateSprites both read it.
SpriteViewport::SpriteViewport(const GRect& rect, int mode) : mMode(mode) {
    sRuntimeClass.AddInstance(this);
    SetRect(rect);
}

SpriteViewport::SpriteViewport(LoadPath path) : Control(path) {
    sRuntimeClass.AddInstance(this);
}

SpriteViewport::~SpriteViewport() {
    sRuntimeClass.RemoveInstance(this);
}

void SpriteViewport::Changed(bool remakeSprites, bool redraw) {
    if (remakeSprites)
        UpdateSprites(true);
    // A pending redraw is kept when redraw is false; Render clears the flag once it has run to its
    // end.
    mRedraw = mRedraw || redraw;
    Invalidate();
}

void SpriteViewport::SetCameraAngle(const CameraAngleSpec& angle) {
    mAngle = angle;
    Changed(false, true);
}

// The mode decides where the render goes and which sprites exist, so both are renewed.
void SpriteViewport::SetMode(int mode) {
    if (mode != mMode) {
        mMode = mode;
        Changed(true, true);
    }
}

void SpriteViewport::SetAntialiasScale(int horizontal, int vertical) {
    // Factors below 1 are raised to 1 before the comparison, so passing 0 twice counts as a change
    // at most once.
    horizontal = std::max(1, horizontal);
    vertical = std::max(1, vertical);
    if (horizontal == mAntialiasScale[0] && vertical == mAntialiasScale[1])
        return;
    mAntialiasScale[0] = horizontal;
    mAntialiasScale[1] = vertical;
    // The factor counts only when supersampling.
    if (mMode == kModeSupersample)
        Changed(true, true);
}

void SpriteViewport::SetUserOptions(int options) {
    if (options != mUserOptions) {
        mUserOptions = options;
        Changed(true, false);
    }
}

void SpriteViewport::SetRenderOptions(int options) {
    if (options != mRenderOptions) {
        mRenderOptions = options;
        // These options choose what is drawn and not how large, so the sprites can stay.
        Changed(false, true);
    }
}

// The enlarged picture is rendered on the screen sprite, so each factor shrinks until the result
// fits the screen. With a 640 x 480 screen, a 200 x 100 view and a scale of 4 x 4, the width
// allows 3 (800 is too wide, 600 fits) and the height 4, so the answer is 3. A view larger than
// the screen ends at 1.
int SpriteViewport::GetAntialiasFactor() const {
    const GRect screen = GetScreenRect();
    const int width = std::max(1, mRect.right - mRect.left);
    const int height = std::max(1, mRect.bottom - mRect.top);
    int h = std::max(1, mAntialiasScale[0]);
    int v = std::max(1, mAntialiasScale[1]);
    while (h > 1 && width * h > screen.right - screen.left)
        --h;
    while (v > 1 && height * v > screen.bottom - screen.top)
        --v;
    return std::min(h, v);
}

int SpriteViewport::GetFilterFactor() const {
    // The filter halves: a factor of 3 would leave half as much again as the view shows, so
    // the render takes the power of two below.
    const int factor = GetAntialiasFactor();
    // CopyOut depends on the answer being 1, 2 or 4, which stand for no halving, one and two.
    return factor >= 4 ? 4 : factor >= 2 ? 2 : 1;
}

GRect SpriteViewport::GetRenderRect() const {
    if (mMode == kModeScreen || mMode == kModeCopy)
        return mRect;
    const int factor = mMode == kModeSupersample ? GetFilterFactor() : 1;
    // The box filter takes whole 4 x 2 blocks.
    const int width = RoundUp((mRect.right - mRect.left) * factor, 4);
    // With a factor of 2, a view of 101 x 51 becomes 202 x 102 and is rounded to 204 x 102.
    // CopyOut leaves out the columns and rows that rounding added.
    const int height = RoundUp((mRect.bottom - mRect.top) * factor, 2);
    return GRect(0, 0, width, height);
}

// In screen mode the answer is false, since the picture is meant to stay where it was rendered. In
// copy mode GetRenderRect answers mRect itself, so saving is needed just for a larger area.
bool SpriteViewport::CoversOthers(const GRect& area) const {
    if (mMode == kModeOrigin || mMode == kModeSupersample)
        return true;
    const GSize control = mRect.GetSize();
    const GSize render = area.GetSize();
    return mMode == kModeCopy && (control.cx < render.cx || control.cy < render.cy);
}

void SpriteViewport::ForceRedraw() {
    Changed(true, true);
}

void SpriteViewport::Show(bool show) {
    Control::Show(show);
    ForceRedraw();
}

void SpriteViewport::OnActivate(int time) {
    Control::OnActivate(time);
    ForceRedraw();
}

void SpriteViewport::OnRectChanged(const GRect& oldRect, const GRect& newRect) {
    Control::OnRectChanged(oldRect, newRect);
    if (mMode == kModeScreen || mMode == kModeCopy) {
        // Rendered in place, the view keeps to the renderer's 4 x 2 alignment.
        GRect aligned(newRect.left / 4 * 4, newRect.top / 2 * 2, RoundUp(newRect.right, 4),
                      RoundUp(newRect.bottom, 2));
        // Keeps at least one 4 x 2 block, so an empty rectangle at the origin becomes 0,0,4,2.
        aligned.right = std::max(aligned.right, aligned.left + 4);
        aligned.bottom = std::max(aligned.bottom, aligned.top + 2);
        if (aligned != mRect) {
            // SetRect is expected to come back through here with the aligned rectangle. Aligning
            // that again changes nothing, so the second pass goes on to UpdateSprites and the
            // nesting ends. Example: 13,7,50,29 becomes 12,6,52,30.
            SetRect(aligned);
            return;
        }
    }
    UpdateSprites(false);
}

void SpriteViewport::UpdateSprites(bool force) {
    // Screen mode shows the render directly and keeps no copy, so both sprites are released.
    if (mMode == kModeScreen) {
        mViewport.Release();
        mBackingStore.Release();
        return;
    }
    const GSize size = mRect.GetSize();
    // An empty rectangle leaves the existing sprites as they are.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    if (force || (mUserOptions & kUserRemakeSprite) || !(mViewport.GetSize() == size)) {
        mViewport.Release();
        mViewport.SetSize(kSpriteName, size.cx, size.cy, kKindScreen);
    }
    if ((mUserOptions & kUserBackingStore) && CoversOthers(GetRenderRect())) {
        // The size has to match the area Draw passes to Render, because Render copies that whole
        // area of the screen into this sprite. Without a backing store Render makes a temporary
        // sprite each time.
        const GSize render = GetRenderRect().GetSize();
        mBackingStore.SetSize(kSpriteName, render.cx, render.cy, kKindScreen);
    } else {
        mBackingStore.Release();
    }
}

void SpriteViewport::Draw(std::uint32_t target, const GRegion* clip) {
    Ventrix* engine = GetEngine();
    if (!mVisible || engine == nullptr)
        return;
    // Screen mode has no stored picture to fall back on, so it renders at each draw.
    if (mRedraw || mMode == kModeScreen)
        Render(GetRenderRect());
    if (mMode == kModeScreen)
        return;
    const std::uint32_t view = mViewport.GetHandle();
    if (view == 0)
        return;
    // The sizes can differ, for example when UpdateSprites returned early on an empty rectangle
    // and kept the old sprite. The picture is then stretched to the control, and the area is
    // reported to the UI hooks.
    if (mViewport.GetSize() == mRect.GetSize()) {
        engine->BlitSprite(target, view, GPoint(mRect.left, mRect.top), nullptr, nullptr);
    } else if (clip != nullptr && !clip->IsEmpty()) {
        GSprite* to = engine->GetSprite(target);
        GSprite* from = engine->GetSprite(view);
        if (to != nullptr && from != nullptr)
            to->StretchBlit(*from, &mRect, nullptr);
        UIHooks().InvalidateRect(mRect);
    }
}

void SpriteViewport::Render(const GRect& area) {
    Ventrix* engine = GetEngine();
    const std::uint32_t screen = GetDisplayState().mScreenSprite;
    Scene* scene = Scene::mpCurrentScene;
    SceneData* data = scene != nullptr ? scene->GetSceneData() : nullptr;
    // Returning here leaves mRedraw set, so the next Draw tries again. A missing scene does not
    // stop the render: the view is then cleared to grey and no models are collected.
    if (engine == nullptr || screen == 0 || !area.IsValid() || !mAngle.HasTarget())
        return;
    // What the render area covers of the screen is put back after the copy: a render at the
    // screen's origin always covers pixels of others, one in the control's own rectangle only
    // where it reaches past the control.
    GAutoSprite temporary;
    // Zero means there is nothing to put back. The sprite belongs to mBackingStore or to
    // temporary, which is declared outside the block below so that it lives until the last blit.
    std::uint32_t saved = 0;
    if (CoversOthers(area)) {
        if ((mUserOptions & kUserBackingStore) && mBackingStore.GetHandle() != 0) {
            saved = mBackingStore.GetHandle();
        } else {
            temporary.SetSize(kSpriteName, area.right - area.left, area.bottom - area.top,
                              kKindScreen);
            saved = temporary.GetHandle();
        }
        if (saved != 0)
            engine->BlitSprite(saved, screen, GPoint(0, 0), &area, nullptr);
    }
    {
        // This is the engine's own camera, borrowed for one render. The braces end the cookie's
        // life, and so the borrowing, before the picture is copied out.
        render::GCamera& camera = render::GetCamera(*engine);
        // An angle without a positive field of view takes the camera's current one.
        const float fov = mAngle.GetFOV() > 0.0f ? mAngle.GetFOV() : camera.GetFov();
        // The game's camera and viewport come back when the cookie goes.
        ViewStateCookie view(area, fov, false, &camera);
        render::SetCameraHorizAngle(*engine, mAngle.mHorizAngle, false);
        render::SetCameraVertAngle(*engine, mAngle.mVertAngle, false);
        render::SetCameraTargetPos(*engine, mAngle.mTarget, false);
        render::SetCameraViewDist(*engine, mAngle.mDistance, false);
        render::UpdateCamera(*engine);
        // The scene needs its option bit, loaded data and a scene handle. If one is missing, the
        // view is cleared to grey, and models may still be drawn on it.
        const bool drawScene =
            (mRenderOptions & kRenderScene) && data != nullptr && data->mCurScene != 0;
        engine->ClearViewport(drawScene ? 0 : kGrey, true, true);
        engine->BeginRender();
        render::StartRender(*engine, render::GetFrameSettings(*engine));
        if (drawScene)
            render::RenderScene(*engine, data->mCurScene, 0);
        std::vector<std::uint32_t> models;
        // Gathers the handles of all lists first, so that they go to the renderer in a single
        // call. Entries with no handle or a hidden model are skipped, and gas props follow the
        // models option.
        auto collect = [&](const std::vector<ModelObject*>& list, int option) {
            if (!(mRenderOptions & option))
                return;
            for (ModelObject* o : list)
                if (o->mHandle != 0 && render::IsModelVisible(*engine, o->mHandle))
                    models.push_back(o->mHandle);
        };
        if (data != nullptr) {
            collect(data->mModelObjects, kRenderModels);
            collect(data->mAnimGasProps, kRenderModels);
            collect(data->mActors, kRenderActors);
        }
        if (!models.empty())
            render::RenderModels(*engine, models.data(), static_cast<int>(models.size()), nullptr);
        // The two render brackets close in the reverse of the order they were opened.
        render::EndRender();
        engine->EndRender();
    }
    // CopyOut must come before the restoring blit below, which writes over the rendered pixels. In
    // screen mode the picture stays on the screen, so its area is reported as changed.
    if (mMode == kModeScreen)
        UIHooks().InvalidateRect(area);
    else
        CopyOut(screen, area);
    if (saved != 0)
        engine->BlitSprite(screen, saved, GPoint(area.left, area.top), nullptr, nullptr);
    // Cleared at the very end, so a render that returned early stays due.
    mRedraw = false;
}

void SpriteViewport::CopyOut(std::uint32_t screen, const GRect& area) {
    Ventrix* engine = GetEngine();
    const std::uint32_t view = mViewport.GetHandle();
    if (view == 0)
        return;
    const int factor = GetFilterFactor();
    // Without enlargement the render already has the view's scale and is copied directly.
    if (mMode != kModeSupersample || factor <= 1) {
        engine->BlitSprite(view, screen, GPoint(0, 0), &area, nullptr);
        return;
    }
    // Each halving averages 2 x 2 pixels into one, so a factor of 4 takes two passes.
    const int halvings = factor == 4 ? 2 : 1;
    const GSize size = mViewport.GetSize();
    const GSize full(area.right - area.left, area.bottom - area.top);
    const GSize half(full.cx / 2, full.cy / 2);
    SpritePixels from(*engine, screen);
    SpritePixels to(*engine, view);
    if (!from.IsValid() || !to.IsValid())
        return;
    const int format = kKindScreen;
    if (halvings == 1) {
        // The smaller of the two sizes keeps the write inside the view's sprite. For the 101 x 51
        // view at a factor of 2, half of 204 x 102 is 102 x 51, and 101 columns are written.
        DownSample2x2(to.At(0, 0), GSize(std::min(size.cx, half.cx), std::min(size.cy, half.cy)),
                      to.GetPitch(), from.At(area.left, area.top), from.GetPitch(), format);
        return;
    }
    // Holds the first halving as rows of 16-bit pixels without padding, so the pitch is the width
    // times two bytes. At a factor of 4 a 101 x 51 view renders at 404 x 204, passes through 202 x
    // 102 here with a pitch of 404, and ends at 101 x 51.
    std::vector<std::uint16_t> middle(static_cast<std::size_t>(half.cx) * half.cy);
    const int middlePitch = half.cx * static_cast<int>(sizeof(std::uint16_t));
    DownSample2x2(middle.data(), half, middlePitch, from.At(area.left, area.top), from.GetPitch(),
                  format);
    DownSample2x2(to.At(0, 0),
                  GSize(std::min(size.cx, half.cx / 2), std::min(size.cy, half.cy / 2)),
                  to.GetPitch(), middle.data(), middlePitch, format);
}

// Runs for both saving and loading. Each call stands before "&& ok", so a member that fails does
// not keep the later ones from being handled, and a binary stream stays in step.
bool SpriteViewport::PersistMembers(void* object, GPersistState& s, int) {
    auto* v = static_cast<SpriteViewport*>(object);
    bool ok = PersistInt(s, "mMode", v->mMode, kModeScreen);
    // The two factors as one member; a binary save holds the same two ints either way, while
    // an older text save named them one by one.
    GSize scale(v->mAntialiasScale[0], v->mAntialiasScale[1]);
    const bool together = PersistSize(s, "mAntialiasScale", scale, GSize(1, 1));
    // The old names are tried just when a text save is being loaded and the joint member did not
    // read. The failed joint read is then left out of ok, and the two single reads decide instead.
    if (!s.IsSaving() && s.IsText() && !together) {
        ok = PersistInt(s, "mAntialiasScale0", scale.cx, 1) && ok;
        ok = PersistInt(s, "mAntialiasScale1", scale.cy, 1) && ok;
    } else {
        ok = together && ok;
    }
    // Written back in both directions; while saving, these are the values just taken from the
    // object.
    v->mAntialiasScale[0] = scale.cx;
    v->mAntialiasScale[1] = scale.cy;
    ok = PersistInt(s, "mUserOptions", v->mUserOptions, 0) && ok;
    ok = PersistInt(s, "mRenderOptions", v->mRenderOptions, 0xffff) && ok;
    ok = v->mViewport.Persist(s, "mViewport") && ok;
    ok = v->mBackingStore.Persist(s, "mBackingStore") && ok;
    if (!s.IsSaving()) {
        // Modes and factors no view has are taken as the plain ones.
        if (v->mMode < kModeScreen || v->mMode > kModeSupersample)
            v->mMode = kModeScreen;
        // A loaded 0 becomes 1 and a loaded 40 becomes 16, which also bounds the loops in
        // GetAntialiasFactor.
        v->mAntialiasScale[0] = std::clamp(v->mAntialiasScale[0], 1, 16);
        v->mAntialiasScale[1] = std::clamp(v->mAntialiasScale[1], 1, 16);
        // The picture in a loaded sprite is not relied on; the next Draw renders again.
        v->mRedraw = true;
    }
    return ok;
}
