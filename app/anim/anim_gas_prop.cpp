/*
 * Runs a prop's autoscript and lets callers replace, clear or stop it, although the script may end
 * only later. A request raises mNotifyCount and asks the script to stop with a notification
 * addressed to the prop; Notify lowers the count and finishes the request according to the code it
 * gets. While the count is above zero CanAccept turns further requests away, so the held
 * notification and mpSetFilename belong to one request at a time.
 */
#include "app/anim/anim_gas_prop.h"

#include "app/anim/autoscript.h"
#include "app/ui/control_persist.h"
#include "engine/storage/member_persist.h"

namespace {
void* CreateAnimGasProp() {
    return new AnimGasProp();
}
GRuntimeClass* const kAnimGasPropBases[] = {G_RUNTIME_CLASS(AnimProp),
                                            &GNotifyTarget::sRuntimeClass};
} // namespace

GRuntimeClass AnimGasProp::sRuntimeClass("AnimGasProp", 2, sizeof(AnimGasProp),
                                         GRuntimeClass::kDefaultOrder, &CreateAnimGasProp,
                                         &AnimGasProp::PersistMembers, nullptr, 2,
                                         kAnimGasPropBases, &DeleteInstance<AnimGasProp>);

AnimGasProp::AnimGasProp(std::string name, int noun, std::uint32_t model,
                         const std::string& gasFile)
    : AnimProp(std::move(name), kTypeProp, noun, model) {
    sRuntimeClass.AddInstance(this);
    if (!gasFile.empty())
        mpPropScr = LoadScript(gasFile);
}

AnimGasProp::AnimGasProp(const ModelDesc& desc, std::uint32_t sceneHandle)
    : AnimProp(desc, sceneHandle, false) {
    sRuntimeClass.AddInstance(this);
    if (!desc.gasFile.empty())
        mpPropScr = LoadScript(desc.gasFile);
}

AnimGasProp::AnimGasProp() {
    RegisterModelPart();
    sRuntimeClass.AddInstance(this);
}

AnimGasProp::~AnimGasProp() {
    sRuntimeClass.RemoveInstance(this);
    // A caller still waiting on a stop is answered before the prop goes. The script is then
    // destroyed while the prop it points back to still has its members.
    mExtNotify.Send();
    mpPropScr.reset();
}

bool AnimGasProp::PersistMembers(void* object, GPersistState& s, int) {
    auto* p = static_cast<AnimGasProp*>(object);
    bool ok = PersistOwned(s, "mpPropScr", p->mpPropScr);
    // The call stands left of "&& ok" so that each member is still processed after an earlier one
    // has failed.
    ok = PersistString(s, "mpSetFilename", p->mpSetFilename, "") && ok;
    ok = p->mExtNotify.Persist(s, "mExtNotify") && ok;
    ok = PersistInt(s, "mNotifyCount", p->mNotifyCount, 0) && ok;
    if (!s.IsSaving()) {
        // The parent is a raw pointer, so a loaded script has to be tied to the new prop again.
        if (p->mpPropScr)
            p->mpPropScr->mpParent = p;
        // A damaged save cannot leave the prop refusing every request.
        if (p->mNotifyCount < 0)
            p->mNotifyCount = 0;
    }
    return ok;
}

std::unique_ptr<AutoScript> AnimGasProp::LoadScript(const std::string& fileName) {
    auto script = std::make_unique<AutoScript>(static_cast<AnimProp*>(this));
    if (!script->Load(fileName.c_str(), true))
        return nullptr;
    return script;
}

void AnimGasProp::Start() {
    if (mpPropScr && !mpPropScr->IsRunning())
        mpPropScr->Start();
}

void AnimGasProp::Interrupt(GAutoNotification notification) {
    notification.Send();
}

bool AnimGasProp::CanAccept(GNotification notification) {
    if (mNotifyCount == 0)
        return true;
    // A refused caller is answered too, so it does not wait for a request that was dropped.
    notification.Send();
    return false;
}

void AnimGasProp::HoldNotification(GNotification notification) {
    if (!notification.IsValid())
        return;
    // A notification already held is sent before it is replaced; otherwise its caller would get no
    // answer.
    mExtNotify.Send();
    mExtNotify = GAutoNotification(notification);
}

void AnimGasProp::SetScript(const std::string& fileName, GNotification notification) {
    if (fileName.empty()) {
        StopScript(notification);
        return;
    }
    if (!CanAccept(notification))
        return;
    if (mpPropScr) {
        // The file name and the count are set before Stop, so that Notify finds both even if the
        // answer comes from inside that call.
        mpSetFilename = fileName;
        ++mNotifyCount;
        mpPropScr->Stop(GNotification(static_cast<GNotifyTarget*>(this), kReplaced));
    } else {
        mpPropScr = LoadScript(fileName);
        if (mpPropScr)
            Start();
    }
    // Sent whether or not the new file loaded.
    notification.Send();
}

void AnimGasProp::StopScript(GNotification notification) {
    if (!mpPropScr) {
        notification.Send();
        return;
    }
    if (!CanAccept(notification))
        return;
    HoldNotification(notification);
    ++mNotifyCount;
    mpPropScr->Stop(GNotification(static_cast<GNotifyTarget*>(this), kCleared));
}

// Unlike StopScript this keeps the script object, so a later Start can run it again.
void AnimGasProp::StopFidget(GNotification notification) {
    if (!mpPropScr || !mpPropScr->IsRunning()) {
        notification.Send();
        return;
    }
    if (!CanAccept(notification))
        return;
    HoldNotification(notification);
    ++mNotifyCount;
    mpPropScr->Stop(GNotification(static_cast<GNotifyTarget*>(this), kStopped));
}

void AnimGasProp::Notify(int code) {
    // Lowered before anything is sent, so a receiver that makes a new request at once is accepted.
    // For a clear the count goes from 0 to 1 in StopScript and back to 0 here.
    if (mNotifyCount > 0)
        --mNotifyCount;
    if (code == kCleared) {
        mExtNotify.Send();
        mpPropScr.reset();
    } else if (code == kReplaced) {
        mpPropScr.reset();
        mpPropScr = LoadScript(mpSetFilename);
        if (mpPropScr) {
            mExtNotify.Send();
            Start();
        }
    } else {
        mExtNotify.Send();
    }
}
