/*
 * Registers the two cookie classes with the runtime class system and supplies the pause cookie's
 * default answers, which let every animation and sound be paused and resumed; a derived cookie
 * narrows this by overriding them.
 */
#include "engine/core/pause_cookie.h"

#include "engine/core/ventrix.h"

namespace {
void* CreatePauseCookie() {
    return new GPauseCookie;
}
void* CreateCacheCookie() {
    return new GCacheCookie;
}
} // namespace

GRuntimeClass GPauseCookie::sRuntimeClass("GPauseCookie", 1, sizeof(GPauseCookie),
                                          GRuntimeClass::kDefaultOrder, &CreatePauseCookie, nullptr,
                                          nullptr, 0, nullptr, &DeleteInstance<GPauseCookie>);
GRuntimeClass GCacheCookie::sRuntimeClass("GCacheCookie", 1, sizeof(GCacheCookie),
                                          GRuntimeClass::kDefaultOrder, &CreateCacheCookie,
                                          &GCacheCookie::PersistMembers, nullptr, 0, nullptr,
                                          &DeleteInstance<GCacheCookie>);

// Pairs with RemoveInstance in the destructor. Copying is deleted, so no cookie can come into
// being unregistered.
GPauseCookie::GPauseCookie() {
    sRuntimeClass.AddInstance(this);
}
GPauseCookie::~GPauseCookie() {
    sRuntimeClass.RemoveInstance(this);
}

bool GPauseCookie::ShouldPauseAnimation(std::uint32_t) {
    return true;
}
bool GPauseCookie::ShouldPauseSound(int) {
    return true;
}
bool GPauseCookie::ShouldResumeAnimation(std::uint32_t) {
    return true;
}
bool GPauseCookie::ShouldResumeSound(int) {
    return true;
}

GCacheCookie::GCacheCookie() {
    sRuntimeClass.AddInstance(this);
}
GCacheCookie::~GCacheCookie() {
    sRuntimeClass.RemoveInstance(this);
}

// Touches neither the object nor the stream and reports success, as the class has no data members.
bool GCacheCookie::PersistMembers(void*, GPersistState&, int) {
    return true;
}

void ThawEngineTime() {
    // A null engine makes this a no-op.
    if (Ventrix* engine = GetEngine()) {
        engine->ThawTime();
    }
}
