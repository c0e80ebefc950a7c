#pragma once
// The game's side of the engine's interface hooks: controls reach the interface manager, the
// dirty region of the screen buffers and the engine object's sprites through it.
#include "engine/core/region.h"
#include "engine/core/ui_hooks.h"

#include <vector>

// Blits and fills on any sprite handle, the screen sprites included: the interface draws onto
// the screen sprite and captures strips from it.
bool BlitOnto(std::uint32_t dest, std::uint32_t source, GPoint point, const GRect* sourceRect,
              const GBlitFx* fx);
bool FillOnto(std::uint32_t sprite, std::uint32_t color, const GRect* rect, float opacity);

class GameUIHooks : public GUIHooks {
public:
    GameUIHooks();
    ~GameUIHooks() override;
    GameUIHooks(const GameUIHooks&) = delete;
    GameUIHooks& operator=(const GameUIHooks&) = delete;

    ParentControl* GetCurrentLayer() override;
    void SendUIMessage(const RefHolder<UIMessage>& message) override;
    bool HasApp() override;

    void InvalidateRect(const GRect& rect) override;
    void InvalidateHover(Control* control) override;
    void ReleaseCapturesOf(Control* control) override;
    void ForgetControl(Control* control) override;
    std::string GetString(const char* section, const char* key) override;
    CursorSpec* FindCursorSpec(const char* name) override;

    GSize GetSpriteSize(std::uint32_t sprite) override;
    bool HitTestSprite(std::uint32_t sprite, GPoint point) override;
    void LoadSprite(std::uint32_t sprite) override;
    void UnloadSprite(std::uint32_t sprite) override;
    void DrawSprite(std::uint32_t target, std::uint32_t sprite, GPoint point, const GRect* source,
                    const GRegion* clip, const GBlitFx* fx) override;

    // The dirty region of the buffer drawn next; taking it empties it and moves on to the
    // next screen buffer.
    GRegion TakeDirtyRegion();

private:
    std::vector<GRegion> mDirty;
    std::size_t mBuffer = 0;
};
