/*
 * Serves character, face and floor lookups from two tables that are built when first asked for and
 * then kept by the manager, so callers need no loading step of their own.
 */
#include "app/actors/character_table.h"
#include "app/actors/footsteps.h"
#include "app/world/stage/stage_mgr.h"

const CharacterInfoTable& StageMgr::GetCharacterTable() {
    if (!mCharacterTable) {
        mCharacterTable = std::make_unique<CharacterInfoTable>();
        mCharacterTable->Load();
    }
    return *mCharacterTable;
}

RefHolder<CharacterInfo> StageMgr::GetCharacterInfo(const std::string& name) {
    return GetCharacterTable().FindCharacter(name);
}

RefHolder<FaceInfo> StageMgr::GetFaceInfo(const std::string& name) {
    return GetCharacterTable().FindFace(name);
}

// Calling this again replaces the floor tables, which ends references handed out by GetFloorData.
void StageMgr::LoadFloorData() {
    (void)GetCharacterTable();
    mFloorData = std::make_unique<FloorData>();
    mFloorData->Load();
}

const FloorData& StageMgr::GetFloorData() {
    if (!mFloorData) {
        LoadFloorData();
    }
    return *mFloorData;
}

std::string StageMgr::GetFloorType(const std::string& modelName) {
    return GetFloorData().mFloorMap.GetFloorType(modelName);
}
