#pragma once
// Turns the player's interface keys into interface actions: closing a close-up, the inventory,
// pausing, help and the display gamma. Which action a key stands for comes from the key
// bindings in the settings store; what it does depends on the type of the current layer.
#include "engine/core/parent_control.h"

#include <memory>

class Registry;

enum UIKeyType : int {
    kUIKeyBack = 0,
    kUIKeyTop = 1,
    kUIKeyInventory = 2,
    kUIKeyPause = 3,
    kUIKeyPause2 = 4,
    kUIKeyQuickSave = 5,
    kUIKeyQuickLoad = 6,
    kUIKeyGammaUp = 7,
    kUIKeyGammaDown = 8,
    kUIKeyHelp = 9,
    kUIKeyHelp2 = 10,
    kUIKeyConsole = 11,
    kUIKeySkipAction = 12,
    kUIKeySkipEgoWalk = 14,
    kUIKeyCount = 32,
};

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

    int mKeys[kUIKeyCount] = {};

private:
    Registry& Settings();
    // Bindings when the game has no settings store (tools and tests): the defaults.
    std::unique_ptr<Registry> mDefaults;
};
