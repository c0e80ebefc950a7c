// Script commands of game control that reach the stage manager.
#include "app/world/generics.h"
#include "app/world/stage_mgr.h"
#include "app/world/world_roots.h"

int Generics::StartGame() {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return 1;
    stages->StartNewGame(GNotification());
    return 0;
}
