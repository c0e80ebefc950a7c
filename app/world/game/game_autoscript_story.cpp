/*
 * Answers what autoscripts ask about flags, locations and actors from the game's tables and flag
 * manager. Name lookups go straight to the tables, while changes need a live application with a
 * flag manager and are dropped without one.
 */
#include "app/world/game/game_autoscript_story.h"

#include "app/actions/locations.h"
#include "app/actors/actor.h"
#include "app/world/game/app.h"
#include "app/world/story/flag_mgr.h"
#include "app/world/story/flag_tables.h"

namespace {

class GameStory : public AutoScriptStory {
public:
    Animator* GetAnimator() override {
        App* app = GetApp();
        return app != nullptr ? app->mAnimator : nullptr;
    }
    bool LookupFlag(const char* name, int& flag) override { return FlagTable::Lookup(name, flag); }
    std::string FlagName(int flag) override { return FlagTable::GetName(flag); }
    void SetGameFlag(int flag, bool set) override {
        if (App* app = GetApp(); app != nullptr && app->mFlagMgr != nullptr)
            app->mFlagMgr->SetGameFlag(flag, set);
    }
    bool FindLocation(const char* code, int& location) override {
        return FindLocationByCode(code, location);
    }
    // The flag manager files locations by actor row, not by noun, so the noun is translated first;
    // one without a row changes nothing.
    void SetActorLocation(int noun, int location) override {
        int row = 0;
        App* app = GetApp();
        if (app == nullptr || app->mFlagMgr == nullptr || !GetActorIndex(noun, row))
            return;
        app->mFlagMgr->SetActorLocation(row, location);
    }
    GRuntimeClass* ActorClass() override { return &Actor::sRuntimeClass; }
};

// Holds no data, so one object serves every caller and the reference given out stays valid while
// the application comes and goes.
GameStory gStory;

} // namespace

AutoScriptStory& GameAutoScriptStory() {
    return gStory;
}
