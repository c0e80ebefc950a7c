#pragma once
// The base of every scene model that acts on its own (actors and autoscript props): the
// operations through which the animator, the autoscripts, the animation events and the script
// functions start, interrupt and update such a model without knowing which it is.
#include "app/anim/model_object.h"
#include "engine/core/notify.h"
#include "engine/core/runtime_class.h"

#include <array>
#include <cstdint>
#include <string>

class AnimProp : public ModelObject {
    G_DECLARE_RUNTIME_CLASS()

public:
    // Each constructor is ModelObject's, the part then registered under this class; the
    // empty one is a load's.
    AnimProp();
    AnimProp(std::string name, int type, int noun, std::uint32_t handle);
    AnimProp(const ModelDesc& desc, std::uint32_t sceneHandle, bool isActor);
    ~AnimProp() override;

    virtual void Start() {}
    virtual void Hook() {}
    // Brings the model to rest; the notification is sent when it is.
    virtual void Interrupt(GAutoNotification notification) = 0;
    // Per-frame tick with the game time of the frame.
    virtual void Update(int) {}
    virtual int GetState() { return 3; }
    virtual std::array<std::int32_t, 3> GetOffset() { return {0, 0, 0}; }
};
