/*
 * Generates one override per input call that runs the HookControl version for its effect, drops
 * its result and returns true. The interface manager's routing stops at the first handler that
 * answers true, so handlers later in its order are not asked. Messages, hit tests and drawing are
 * inherited unchanged.
 */
#include "app/ui/input_swallower.h"

namespace {
GRuntimeClass* const kInputSwallowerBases[] = {&HookControl::sRuntimeClass};
} // namespace

// Made only as the base of the controls that derive from it.
GRuntimeClass InputSwallower::sRuntimeClass("InputSwallower", 1, sizeof(InputSwallower),
                                            GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                            1, kInputSwallowerBases);

// HookControl's constructor has already registered the object with its own runtime class; this
// adds the entry for InputSwallower, which the destructor takes out again.
InputSwallower::InputSwallower() {
    sRuntimeClass.AddInstance(this);
}

InputSwallower::InputSwallower(LoadPath path) : HookControl(path) {
    sRuntimeClass.AddInstance(this);
}

InputSwallower::~InputSwallower() {
    sRuntimeClass.RemoveInstance(this);
}

// Each goes the hook's way and stops here.
#define TQ5_SWALLOW(Name, Params, Args)                                                            \
    bool InputSwallower::Name Params {                                                             \
        HookControl::Name Args;                                                                    \
        return true;                                                                               \
    }
// The macro names HookControl in full, as a plain call would come back to this override without
// end. With no hook set the input is still taken.
TQ5_SWALLOW(OnLButtonDown, (GPoint p), (p))
TQ5_SWALLOW(OnMButtonDown, (GPoint p), (p))
TQ5_SWALLOW(OnRButtonDown, (GPoint p), (p))
TQ5_SWALLOW(OnLButtonUp, (GPoint p), (p))
TQ5_SWALLOW(OnMButtonUp, (GPoint p), (p))
TQ5_SWALLOW(OnRButtonUp, (GPoint p), (p))
TQ5_SWALLOW(OnMouseOver, (GPoint p), (p))
TQ5_SWALLOW(OnPollKeys, (), ())
TQ5_SWALLOW(OnKeyDown, (int k, int f), (k, f))
TQ5_SWALLOW(OnKeyUp, (int k, int f), (k, f))
TQ5_SWALLOW(OnChar, (int c, int f), (c, f))
TQ5_SWALLOW(OnClick, (GPoint p, int f), (p, f))
TQ5_SWALLOW(OnRightClick, (GPoint p, int f), (p, f))
TQ5_SWALLOW(OnMouseMove, (GPoint p, GPoint m, int f), (p, m, f))
TQ5_SWALLOW(OnDragStart, (GPoint p, GPoint q, int f), (p, q, f))
TQ5_SWALLOW(OnDrag, (GPoint p, GPoint m, int f), (p, m, f))
TQ5_SWALLOW(OnDragEnd, (GPoint p, int f), (p, f))
#undef TQ5_SWALLOW
