/*
 * Fills the hook tables by plain forwarding calls, the screens' own tables first and the game
 * engine's entries after them.
 */
#include "app/screens/screen_services.h"

#include "app/screens/layer_factory.h"
#include "app/screens/world_screen_hooks.h"
#include "app/world/game/game_engine.h"

void InstallScreens() {
    InstallLayerFactory();
    FillCaptionHooks();
    FillGameScreenHooks();
    FillSaveScreenHooks();
}

void InstallGameServices() {
    InstallScreens();
    InstallGameEngineServices();
}
