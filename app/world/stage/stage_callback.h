#pragma once
// What the stage manager still has to do once the time-block screen is over: the change of
// place and time it was asked for. The screen holds it and runs it when its last movie ends.
#include "engine/core/callback.h"

class StageMgr;

class StageCallback : public Callback {
    G_DECLARE_RUNTIME_CLASS()
    struct Data {
        int mLocation = 0;
        int mTime = 0;
        bool mForce = false;
        GNotification mNotify;
    };

    StageCallback();
    StageCallback(StageMgr* target, const Data& data);
    ~StageCallback() override;
    void Run() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    StageMgr* mTarget = nullptr;
    Data mData;
};
