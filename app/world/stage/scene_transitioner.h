#pragma once
// What the player sees while a new place loads: the last frame, darkened, stays on the screen.

class SceneTransitioner {
public:
    SceneTransitioner() = delete;

    // Draws the display once more (without the pointer), darkens it and shows it; nothing
    // without a game engine or a screen.
    static void Show();
};
