#include "engine/render/soft/soft_target.h"

#include "engine/display/display_state.h"
#include "engine/display/screen_lock.h"

#include <algorithm>

namespace render::soft {

GRect GSoftTarget::Clip() const {
    GRect r(std::max(view.left, 0), std::max(view.top, 0), std::min(view.right, width),
            std::min(view.bottom, height));
    if (r.left > r.right)
        r.right = r.left;
    if (r.top > r.bottom)
        r.bottom = r.top;
    return r;
}

GSoftTarget& SoftTarget() {
    static GSoftTarget target;
    return target;
}

bool BindLockedScreen(const GRect& view) {
    GDisplayState& d = GetDisplayState();
    void* color = GetLockedScreenBits();
    void* depth = GetLockedDepthBits();
    GSoftTarget& t = SoftTarget();
    if (color == nullptr || depth == nullptr || !d.mScreen || !d.mZBuffer) {
        // Drawn into the screen's pixels as they were bound, outside the lock: the rows are
        // not counted, so the screen counts every row.
        if (t.drawnRows != nullptr && GetLockedScreenRows() == nullptr)
            NoteScreenWrittenWhole();
        return false;
    }
    t.color = static_cast<std::uint16_t*>(color);
    t.depth = static_cast<std::uint16_t*>(depth);
    t.colorPitch = d.mScreen->Pitch();
    t.depthPitch = d.mZBuffer->Pitch();
    // Both buffers bound the drawing: a smaller depth buffer is never written past.
    t.width = std::min(d.mScreen->Width(), d.mZBuffer->Width());
    t.height = std::min(d.mScreen->Height(), d.mZBuffer->Height());
    t.view = view;
    t.format = d.mScreenInfo;
    t.drawnRows = GetLockedScreenRows();
    return true;
}

} // namespace render::soft
