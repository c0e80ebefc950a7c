#pragma once
// A small extra view of the current scene from a camera of its own, rendered into a sprite
// (optionally supersampled) and shown in the control's rectangle. The scene's renderer draws
// only onto the screen, so the view is rendered there and copied out, and the screen pixels
// it covered are put back.
#include "app/world/camera/camera_angle.h"
#include "engine/core/control.h"
#include "engine/display/auto_sprite.h"

#include <cstdint>

class SpriteViewport : public Control {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Where the view is rendered: straight onto the screen; onto the screen in the control's
    // rectangle and copied into the sprite; at the screen's origin and copied; as that, at a
    // multiple of the size and box-filtered down.
    enum : int { kModeScreen = 0, kModeCopy = 1, kModeOrigin = 2, kModeSupersample = 3 };
    // What is drawn: the location itself (else a grey ground), its models and props, its actors.
    enum : int { kRenderScene = 1, kRenderModels = 2, kRenderActors = 4 };
    // Sprites kept: the view sprite re-made on every rectangle change; the screen pixels under
    // the render area kept in a sprite of their own between frames.
    enum : int { kUserRemakeSprite = 1, kUserBackingStore = 2 };

    SpriteViewport(const GRect& rect, int mode);
    explicit SpriteViewport(LoadPath path);
    ~SpriteViewport() override;

    // The view rendered from now on; the next frame renders it.
    void SetCameraAngle(const CameraAngleSpec& angle);
    const CameraAngleSpec& GetCameraAngle() const { return mAngle; }
    void SetMode(int mode);
    void SetAntialiasScale(int horizontal, int vertical);
    void SetUserOptions(int options);
    void SetRenderOptions(int options);
    int GetMode() const { return mMode; }
    // The supersampling factor the screen allows: each factor drops while the control times
    // the factor is wider (taller) than the screen; the smaller of the two.
    int GetAntialiasFactor() const;
    // The factor the render uses: the allowed one as 1, 2 or 4, whole halvings of the filter.
    int GetFilterFactor() const;
    // Where the view is rendered on the screen in the present mode.
    GRect GetRenderRect() const;
    std::uint32_t GetViewSprite() const { return mViewport.GetHandle(); }
    bool NeedsRedraw() const { return mRedraw; }
    // Renders again on the next frame, with the sprites made again.
    void ForceRedraw();

    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Show(bool show) override;
    void OnActivate(int time) override;
    void OnRectChanged(const GRect& oldRect, const GRect& newRect) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mMode = kModeScreen;
    int mAntialiasScale[2] = {1, 1};
    int mUserOptions = 0;
    int mRenderOptions = 0xffff;
    GAutoSprite mViewport;
    GAutoSprite mBackingStore;

private:
    // After a change of a setting: the sprites made again and the view rendered again, as
    // asked; the control is invalidated.
    void Changed(bool remakeSprites, bool redraw);
    void Render(const GRect& area);
    void CopyOut(std::uint32_t screen, const GRect& area);
    void UpdateSprites(bool force);
    // Whether rendering into the area overwrites screen pixels that are not the view's own.
    bool CoversOthers(const GRect& area) const;

    CameraAngleSpec mAngle;
    bool mRedraw = true;
};
