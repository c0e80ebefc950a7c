#pragma once
// A room whose floor does not walk the player character: a click on it runs the game's
// "FloorClick$" script instead.
#include "app/world/stage/scene.h"

class LangolierScene : public Scene {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr const char* kScriptFile = "glb_all";
    static constexpr const char* kFunction = "FloorClick$";

    LangolierScene();
    explicit LangolierScene(LoadPath path);
    ~LangolierScene() override;

    bool HandleCustomClick(GPoint point, int flags, const std::string& name,
                           const GVector3& hit) override;
};
