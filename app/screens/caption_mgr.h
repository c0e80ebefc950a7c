#pragma once
// The caption display: spoken lines come with dialogue; until then it shows nothing.
#include "engine/core/parent_control.h"

class CaptionMgr : public ParentControl {
    G_DECLARE_RUNTIME_CLASS()
    CaptionMgr();
    explicit CaptionMgr(LoadPath path);
    ~CaptionMgr() override;
    void ClearCaptions() {}
};

// The layer manager's caption manager, made on first use; null without a layer manager.
CaptionMgr* GetCaptionMgr();
