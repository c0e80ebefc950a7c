#pragma once

#include "engine/core/rect.h"
#include "engine/core/ref_holder.h"
#include "engine/core/ui_message.h"

#include <cstdint>
#include <string>

class Control;
class CursorSpec;
class GRegion;
class ParentControl;
struct GBlitFx;

// What the engine asks of the user-interface framework, which lives in the game layer.
// The game installs its hooks at start-up; until then there is no application and no
// layer, interface messages go nowhere and controls draw nothing.
class GUIHooks {
public:
    virtual ~GUIHooks() = default;
    // The layer being pushed while a push is in progress, else the top layer.
    virtual ParentControl* GetCurrentLayer() { return nullptr; }
    // Hands a message to the interface manager's dispatch, when the interface is up.
    virtual void SendUIMessage(const RefHolder<UIMessage>&) {}
    // True when the engine object and its application object exist.
    virtual bool HasApp() { return false; }

    // ---- the interface manager's side of a control ----
    // Adds the rectangle to the dirty region of every screen buffer.
    virtual void InvalidateRect(const GRect&) {}
    // Cursor and tool tip are asked again at the next draw; the last tool tip is forgotten
    // unless the control is the tool tip itself. Null asks again for the cursor only.
    virtual void InvalidateHover(Control*) {}
    // The mouse and key capture held by the control are released (it hid itself).
    virtual void ReleaseCapturesOf(Control*) {}
    // The control is going away: everything the interface manager keeps of it is dropped.
    virtual void ForgetControl(Control*) {}
    // The cursor description of that name, not loaded; null when there is none.
    virtual CursorSpec* FindCursorSpec(const char*) { return nullptr; }
    // The localised text of the key in the section.
    virtual std::string GetString(const char*, const char*) { return {}; }

    // ---- sprites, through the engine object ----
    virtual GSize GetSpriteSize(std::uint32_t) { return {}; }
    virtual bool HitTestSprite(std::uint32_t, GPoint) { return false; }
    // Loads the sprite's pixels (a lock and an unlock).
    virtual void LoadSprite(std::uint32_t) {}
    virtual void UnloadSprite(std::uint32_t) {}
    // Draws the sprite at the point onto the target, clipped to every rectangle of the
    // region (the whole target without one); a null source is the whole sprite.
    virtual void DrawSprite(std::uint32_t, std::uint32_t, GPoint, const GRect*, const GRegion*,
                            const GBlitFx*) {}
};

// Installs the game's hooks; null restores the defaults. The hooks object stays the
// caller's.
void InstallUIHooks(GUIHooks* hooks);
GUIHooks& UIHooks();

ParentControl* GetCurrentLayer();
// A kind-2 message with the given id and time.
RefHolder<UIMessage> CreateTimeMessage(int id, int time);
// The state-change message (1036) with its code; 3: the stage is being unloaded.
RefHolder<UIMessage> CreateStateMessage(int code);
void SendUIMessage(const RefHolder<UIMessage>& message);
bool HasApp();

// The current screen rectangle, kept up to date by the display code.
extern GRect gCurrentScreenRect;
