// Script commands that wait on a timer.
#include "app/world/script/generics.h"

#include <cmath>

int Generics::SetTimerMs(GNotification* notify, XVexilContext* context, int ms) {
    return SetTimer(notify, context, ms);
}

int Generics::SetTimerSeconds(GNotification* notify, XVexilContext* context, float seconds) {
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    // What no timer can count (negative, not a number, past the clock's range) starts none.
    if (!(ms >= 0.0 && ms <= 2147483647.0))
        return 1;
    return SetTimer(notify, context, static_cast<int>(ms));
}
