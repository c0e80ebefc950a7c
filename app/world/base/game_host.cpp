#include "app/world/base/game_host.h"

namespace {
GameHost gQuietHost;
GameHost* gHost = &gQuietHost;
} // namespace

void InstallGameHost(GameHost* host) {
    gHost = host != nullptr ? host : &gQuietHost;
}

GameHost& GetGameHost() {
    return *gHost;
}
