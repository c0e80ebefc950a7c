/*
 * Defines, through one macro, all that a bare full-screen layer needs: its runtime class record,
 * both constructors and the destructor. FingerprintLayer is the one class made with it here.
 */
#include "app/screens/placeholder_layers.h"

// The class must already declare sRuntimeClass, both constructors and the destructor. Pasting Name
// into the helpers' names keeps several uses in one file from clashing. The maker takes the
// LoadPath constructor, which neither sizes nor shows the layer, unlike the default one. Comments
// inside must be of the block kind: after joined lines, a line comment would swallow the rest of
// the macro.
#define TQ5_PLACEHOLDER_LAYER(Name)                                                                \
    namespace {                                                                                    \
    GRuntimeClass* const k##Name##Bases[] = {&Layer::sRuntimeClass};                               \
    void* Make##Name() {                                                                           \
        return new Name(BroadcastTarget::LoadPath{});                                              \
    }                                                                                              \
    }                                                                                              \
    GRuntimeClass Name::sRuntimeClass(#Name, 1, sizeof(Name), GRuntimeClass::kDefaultOrder,        \
                                      &Make##Name, nullptr, nullptr, 1, k##Name##Bases);           \
    Name::Name() : Layer(GetScreenRect()) {                                                        \
        sRuntimeClass.AddInstance(this);                                                           \
        /* An open screen takes the player's input, as the real screens will. */                   \
        Show(true);                                                                                \
    }                                                                                              \
    Name::Name(LoadPath path) : Layer(path) {                                                      \
        sRuntimeClass.AddInstance(this);                                                           \
    }                                                                                              \
    Name::~Name() {                                                                                \
        sRuntimeClass.RemoveInstance(this);                                                        \
    }

// No semicolon follows, since the macro expands to complete definitions.
TQ5_PLACEHOLDER_LAYER(FingerprintLayer)
