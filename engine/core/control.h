#pragma once
// The base of everything the user interface draws and routes input to: a rectangle on the
// screen with a visibility flag, an optional cursor and tool tip. The engine keeps these
// classes because its timers, reports and scripts hang off controls; the interface manager
// they talk to lives in the game and is reached through GUIHooks.
#include "engine/core/event_handler.h"
#include "engine/core/rect.h"
#include "engine/core/shared_constants.h"
#include "engine/display/blit_fx.h"

#include <cstdint>
#include <memory>
#include <string>

class CursorSpec;
class Font;
class GRegion;

// A control not placed has kUnsetRect (shared_constants.h): it counts as empty and contains no
// point a screen can report.

// The text and font of a control's tool tip.
class ToolTipSpec {
    G_DECLARE_RUNTIME_CLASS()
    ToolTipSpec();
    ToolTipSpec(const ToolTipSpec& other);
    ToolTipSpec& operator=(const ToolTipSpec&) = delete;
    ~ToolTipSpec();

    Font* mFont = nullptr;
    std::string mText;
};

class Control : public EventHandler {
    G_DECLARE_RUNTIME_CLASS()
    Control();
    explicit Control(const GRect& rect);
    Control(const Control& other);
    explicit Control(LoadPath path);
    ~Control() override;
    Control& operator=(const Control&) = delete;

    virtual void LoadResources() {}
    virtual void UnloadResources() {}
    virtual Control* FindControlAt(GPoint point);
    virtual bool ContainsPoint(GPoint point);
    virtual void Invalidate();
    virtual void AutoInvalidate();
    // Draws into the target sprite, touching nothing outside the clip region.
    virtual void Draw(std::uint32_t target, const GRegion* clip);
    virtual void MoveWithChildren(GPoint point);
    virtual void SetRect(const GRect& rect);
    virtual void MoveTo(GPoint point);
    virtual void Show(bool show);
    virtual void Hide();
    virtual CursorSpec* GetCursorAt(GPoint point);
    virtual ToolTipSpec* GetToolTipAt(GPoint point);
    virtual void OnRectChanged(const GRect& oldRect, const GRect& newRect);

    void MoveBy(int dx, int dy);
    void SetSize(GSize size);
    void CenterIn(const GRect& rect);
    void SetCursor(CursorSpec* cursor);
    void SetCursorByName(const char* name);
    CursorSpec* GetCursor() const { return mCursor; }
    ToolTipSpec* GetToolTip();
    void ClearToolTip();
    void SetToolTipText(const std::string& text);
    void SetToolTipId(const char* key);

    const GRect& GetRect() const { return mRect; }
    bool IsVisible() const { return mVisible; }
    bool IsAutoInvalidate() const { return mAutoInvalidate; }
    void SetAutoInvalidate(bool on) { mAutoInvalidate = on; }

    CursorSpec* mCursor = nullptr;
    std::unique_ptr<ToolTipSpec> mToolTip;
    bool mVisible = false;
    bool mAutoInvalidate = true;
    GRect mRect = kUnsetRect;

protected:
    // The rectangle test of this control alone (what parents and hooks fall back on).
    bool ContainsPointPlain(GPoint point) const;
    void InvalidatePlain();
};

// A control that shows one sprite.
class SpriteControl : public Control {
    G_DECLARE_RUNTIME_CLASS()
    SpriteControl();
    explicit SpriteControl(const GRect& rect);
    SpriteControl(GPoint origin, std::uint32_t sprite);
    SpriteControl(const SpriteControl& other);
    explicit SpriteControl(LoadPath path);
    ~SpriteControl() override;

    void LoadResources() override;
    void UnloadResources() override;
    void Draw(std::uint32_t target, const GRegion* clip) override;

    virtual void SetSprite(GPoint origin, std::uint32_t sprite);
    virtual std::uint32_t GetSprite() { return mSprite; }
    virtual bool IsOpaqueAt(GPoint point) { return HitTestSprite(point, mSprite); }

    void ClearSprite();
    bool HitTestSprite(GPoint point, std::uint32_t sprite);

    std::uint32_t mSprite = 0;
    GBlitFx mBlitFx;
    bool mUseBlitFx = false;
};
