#pragma once
// Turns the player's interface keys into interface actions: closing a close-up, the inventory,
// pausing, help and the display gamma. Which action a key stands for comes from the key
// bindings in the settings store; what it does depends on the type of the current layer.
#include "app/world/base/game_enums.h"
#include "engine/core/parent_control.h"

#include <memory>

class Registry;

class UITranslator : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    UITranslator();
    explicit UITranslator(LoadPath path);
    ~UITranslator() override;

    void LoadKeys();
    void SetKey(int action, int key);
    int GetKey(int action) const;

    bool OnKeyDown(int key, int flags) override;
    bool OnPollKeys() override { return false; }
    bool OnChar(int, int) override { return false; }

    int mKeys[UIKeyType_Count] = {};

private:
    Registry& Settings();
    // Bindings when the game has no settings store (tools and tests): the defaults.
    std::unique_ptr<Registry> mDefaults;
};
