#include "engine/display/hide_cursor.h"

#include "engine/core/ventrix.h"
#include "engine/display/mouse_painter.h"

int HideCursor::msHideCursorCount = 0;
bool HideCursor::msOldFading = false;

namespace {
GMousePainter* Painter() {
    return GMousePainter::GetCurrent();
}
} // namespace

HideCursor::HideCursor(bool saveOldPos) : mSaveOldPos(saveOldPos) {
    GMouse& mouse = GMouse::Get();
    if (msHideCursorCount <= 0) {
        msHideCursorCount = 0;
        GMousePainter* painter = Painter();
        msOldFading = painter != nullptr && painter->IsFadingEnabled();
        if (painter != nullptr)
            painter->SetFadingEnabled(false);
        mouse.ShowCursor(false);
    }
    ++msHideCursorCount;
    mPos = mouse.GetMousePos();
}

HideCursor::~HideCursor() {
    GMouse& mouse = GMouse::Get();
    if (mSaveOldPos) {
        mouse.SetMousePos(mPos);
    } else {
        mPos = mouse.GetMousePos();
        if (Ventrix* engine = GetEngine())
            engine->OnMouseMove(mPos);
    }
    if (--msHideCursorCount > 0)
        return;
    msHideCursorCount = 0;
    mouse.ShowCursor(true);
    if (GMousePainter* painter = Painter())
        painter->SetFadingEnabled(msOldFading);
}
