#pragma once
// Whatever a scroll bar scrolls: told every new position.
#include "engine/core/runtime_class.h"

class ScrollTarget {
    G_DECLARE_RUNTIME_CLASS()
    ScrollTarget();
    virtual ~ScrollTarget();
    ScrollTarget(const ScrollTarget&) = delete;
    ScrollTarget& operator=(const ScrollTarget&) = delete;

    virtual void SetScrollPosition(int position) = 0;
};
