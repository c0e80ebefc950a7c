// Script commands of game control that reach the stage manager.
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"

int Generics::StartGame() {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return 1;
    stages->StartNewGame(GNotification());
    return 0;
}
