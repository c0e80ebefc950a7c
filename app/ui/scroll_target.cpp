/*
 * Registers the interface's runtime class without a maker, as its pure virtual method keeps it
 * from being created itself.
 */
#include "app/ui/scroll_target.h"

GRuntimeClass ScrollTarget::sRuntimeClass("ScrollTarget", 1, sizeof(void*),
                                          GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr,
                                          0, nullptr);

ScrollTarget::ScrollTarget() = default;
ScrollTarget::~ScrollTarget() = default;
