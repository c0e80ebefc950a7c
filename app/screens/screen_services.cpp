#include "app/screens/screen_services.h"

#include "app/world/game_engine.h"

void InstallScreens() {}

void InstallGameServices() {
    InstallScreens();
    InstallGameEngineServices();
}
