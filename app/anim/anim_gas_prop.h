#pragma once
// A scene model that lives on its own (a clock, a fan, a crate) by running a ".gas" autoscript as
// its idle behaviour. Scripts replace, clear, start and stop that autoscript; since an
// autoscript stops at a point of its own choosing, the prop asks it to stop with a notification
// to itself and carries out the request when the answer comes.
#include "app/anim/anim_prop.h"

#include <memory>
#include <string>

class AutoScript;

class AnimGasProp : public AnimProp, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Codes of the answers the prop asks its autoscript for.
    enum : int { kStopped = 1, kCleared = 3, kReplaced = 4 };

    // Loads the named autoscript (restricted to what a prop can do); a file that does not
    // load leaves the prop without one. The autoscript is not started here.
    AnimGasProp(std::string name, int noun, std::uint32_t model, const std::string& gasFile);
    // A scene's prop from its description, with the autoscript the description names.
    AnimGasProp(const ModelDesc& desc, std::uint32_t sceneHandle);
    // What a load makes; the saved members follow.
    AnimGasProp();
    ~AnimGasProp() override;

    void Start() override;
    void Interrupt(GAutoNotification notification) override;
    void Notify(int code) override;

    // "SetPropGAS": the caller goes on at once; the switch happens when the old script stops.
    void SetScript(const std::string& fileName, GNotification notification);
    // "ClearPropGAS": completes when the autoscript has stopped.
    void StopScript(GNotification notification);
    // "StopPropFidget".
    void StopFidget(GNotification notification);
    bool CanAccept(GNotification notification);

    AutoScript* GetScript() const { return mpPropScr.get(); }

    static bool PersistMembers(void* object, GPersistState& state, int version);

    std::unique_ptr<AutoScript> mpPropScr;
    std::string mpSetFilename;
    GAutoNotification mExtNotify;
    int mNotifyCount = 0;

private:
    // A new autoscript for the prop loaded from the file, or null.
    std::unique_ptr<AutoScript> LoadScript(const std::string& fileName);
    void HoldNotification(GNotification notification);
};
