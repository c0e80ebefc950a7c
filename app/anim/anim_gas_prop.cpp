#include "app/anim/anim_gas_prop.h"

#include "app/anim/autoscript.h"

AnimGasProp::AnimGasProp(std::string name, int noun, std::uint32_t model,
                         const std::string& gasFile)
    : AnimProp(std::move(name), kTypeProp, noun, model) {
    if (!gasFile.empty())
        mpPropScr = LoadScript(gasFile);
}

AnimGasProp::~AnimGasProp() {
    mExtNotify.Send();
    mpPropScr.reset();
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
    notification.Send();
    return false;
}

void AnimGasProp::HoldNotification(GNotification notification) {
    if (!notification.IsValid())
        return;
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
        mpSetFilename = fileName;
        ++mNotifyCount;
        mpPropScr->Stop(GNotification(static_cast<GNotifyTarget*>(this), kReplaced));
    } else {
        mpPropScr = LoadScript(fileName);
        if (mpPropScr)
            Start();
    }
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
