#include "app/anim/anim_prop.h"

#include <utility>

namespace {
GRuntimeClass* const kAnimPropBases[] = {G_RUNTIME_CLASS(ModelObject)};
} // namespace

// Every instance is an actor or an autoscript prop, which make and save themselves: this part
// has neither factory nor members, only its record among the object's classes.
GRuntimeClass AnimProp::sRuntimeClass("AnimProp", 1, sizeof(AnimProp), GRuntimeClass::kDefaultOrder,
                                      nullptr, nullptr, nullptr, 1, kAnimPropBases);

AnimProp::AnimProp() {
    sRuntimeClass.AddInstance(this);
}

AnimProp::AnimProp(std::string name, int type, int noun, std::uint32_t handle)
    : ModelObject(std::move(name), type, noun, handle) {
    sRuntimeClass.AddInstance(this);
}

AnimProp::AnimProp(const ModelDesc& desc, std::uint32_t sceneHandle, bool isActor)
    : ModelObject(desc, sceneHandle, isActor) {
    sRuntimeClass.AddInstance(this);
}

AnimProp::~AnimProp() {
    sRuntimeClass.RemoveInstance(this);
}
