#include "app/screens/screen_services.h"

#include "app/screens/layer_factory.h"
#include "app/world/game_engine.h"

void InstallScreens() {
    InstallLayerFactory();
}

void InstallGameServices() {
    InstallScreens();
    InstallGameEngineServices();
}
