#include "app/screens/caption_mgr.h"

#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"

namespace {
GRuntimeClass* const kBases[] = {&ParentControl::sRuntimeClass};
} // namespace

GRuntimeClass CaptionMgr::sRuntimeClass("CaptionMgr", 1, sizeof(CaptionMgr),
                                        GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 1,
                                        kBases);

CaptionMgr::CaptionMgr() {
    sRuntimeClass.AddInstance(this);
}
CaptionMgr::CaptionMgr(LoadPath path) : ParentControl(path) {
    sRuntimeClass.AddInstance(this);
}
CaptionMgr::~CaptionMgr() {
    sRuntimeClass.RemoveInstance(this);
}

CaptionMgr* GetCaptionMgr() {
    LayerMgr* layers = GetLayerMgr();
    return layers != nullptr ? layers->GetCaptionMgr() : nullptr;
}
