#pragma once

#include "engine/core/rect.h"
#include "engine/core/ref_holder.h"
#include "engine/core/ui_message.h"

class ParentControl;

// What the engine asks of the user-interface framework, which lives in the game layer.
// The game installs its hooks at start-up; until then there is no application and no
// layer, and interface messages go nowhere.
class GUIHooks {
public:
    virtual ~GUIHooks() = default;
    // The layer being pushed while a push is in progress, else the top layer.
    virtual ParentControl* GetCurrentLayer() { return nullptr; }
    // Hands a message to the interface manager's dispatch, when the interface is up.
    virtual void SendUIMessage(const RefHolder<UIMessage>&) {}
    // True when the engine object and its application object exist.
    virtual bool HasApp() { return false; }
};

// Installs the game's hooks; null restores the defaults. The hooks object stays the
// caller's.
void InstallUIHooks(GUIHooks* hooks);

ParentControl* GetCurrentLayer();
// A kind-2 message with the given id and time.
RefHolder<UIMessage> CreateTimeMessage(int id, int time);
void SendUIMessage(const RefHolder<UIMessage>& message);
bool HasApp();

// The current screen rectangle, kept up to date by the display code.
extern GRect gCurrentScreenRect;
