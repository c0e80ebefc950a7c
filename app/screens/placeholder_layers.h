#pragma once
// The game's screens that do not exist yet: each is a plain screen-sized layer under its own
// class name, so that the layer manager, saves and the key translator see the real types.
#include "app/screens/controls_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/lsr_layer.h"
#include "app/ui/layer.h"

#define TQ5_PLACEHOLDER_LAYER(Name)                                                                \
    class Name : public Layer {                                                                    \
        G_DECLARE_RUNTIME_CLASS()                                                                  \
        Name();                                                                                    \
        explicit Name(LoadPath path);                                                              \
        ~Name() override;                                                                          \
    };

TQ5_PLACEHOLDER_LAYER(FingerprintLayer)

#undef TQ5_PLACEHOLDER_LAYER
