#pragma once
// The full-screen layers the layer manager makes by type that have no header of their own in
// its list (every one of them is a real screen now).
#include "app/screens/controls_screen.h"
#include "app/screens/fingerprint_layer.h"
#include "app/screens/help_screen.h"
#include "app/screens/lsr_layer.h"
