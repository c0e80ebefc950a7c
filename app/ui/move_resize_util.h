/*
 * Holds the settings and the drag state for moving or resizing one control with the mouse. The
 * setters do no more than store their values, so a new control, constraint or size limit changes
 * nothing on screen by itself. The offset and the current drag are single fields, so one object
 * can follow one drag at a time, and copying it is barred.
 */
#pragma once
// Lets the player move a control by its inside and resize it by its borders and corners,
// within a constraint and size limits; its owner forwards its mouse events here.
#include "engine/core/rect.h"
#include "engine/core/runtime_class.h"

#include <cstdint>

class Control;
class CursorSpec;
class Font;
class GRegion;

class MoveResizeUtil {
    G_DECLARE_RUNTIME_CLASS()
    // Drag zones.
    enum Zone : int {
        // Each zone has a bit of its own, so several fit together in one int. A corner is not the
        // sum of its sides: kTop | kLeft is 130 and does not contain kTopLeft, which is 1.
        kTopLeft = 1,
        kTop = 2,
        kTopRight = 4,
        kRight = 8,
        kBottomRight = 16,
        kBottom = 32,
        kBottomLeft = 64,
        kLeft = 128,
        kMove = 256,
    };
    // Options.
    enum : int {
        kShowResizeCursors = 0x1,
        kShowMoveCursor = 0x4,
        kShowMoveCursorOnHover = 0x8,
        kShowSize = 0x10,
        kShowOrigin = 0x20,
    };

    MoveResizeUtil(int modes, int options);
    ~MoveResizeUtil();
    MoveResizeUtil(const MoveResizeUtil&) = delete;
    MoveResizeUtil& operator=(const MoveResizeUtil&) = delete;

    void SetControl(Control* control) { mControl = control; }
    void SetModes(int modes) { mModes = modes; }
    void SetOptions(int options) { mOptions = options; }
    void SetConstrainRect(const GRect& rect) { mConstrainRect = rect; }
    void SetBorderWidths(const GRect& widths) { mBorderRect = widths; }
    void SetMaxSize(GSize size) { mMaxSize = size; }
    void SetCursors(CursorSpec* vertical, CursorSpec* horizontal, CursorSpec* diagonal1,
                    CursorSpec* diagonal2, CursorSpec* move);

    int GetZone(GPoint point, bool ignoreModes = false) const;
    bool OnLButtonDown(GPoint point);
    bool OnDragStart(GPoint point, GPoint pressPoint, int flags);
    bool OnDrag(GPoint point);
    bool OnDragEnd();
    void EndDrag();
    CursorSpec* GetCursor(GPoint point) const;
    GRect ConstrainRect(const GRect& rect) const;
    void Draw(std::uint32_t target, const GRegion* clip);

    Control* mControl = nullptr;
    int mModes = 0;
    int mOptions = 0;
    GRect mConstrainRect;
    // Four separate widths, not a place on the screen: read as a rectangle, 8, 8, 8, 8 would have
    // no area.
    GRect mBorderRect{8, 8, 8, 8};
    // Has no setter, unlike the maximum size; another minimum is written straight to the field.
    GSize mMinSize{10, 10};
    GSize mMaxSize;
    CursorSpec* mVerticalResizeCursor = nullptr;
    CursorSpec* mHorizontalResizeCursor = nullptr;
    CursorSpec* mDiagonal1ResizeCursor = nullptr;
    CursorSpec* mDiagonal2ResizeCursor = nullptr;
    CursorSpec* mMoveCursor = nullptr;
    // Null: the default font.
    Font* mStatsFont = nullptr;
    std::uint32_t mStatsBackground = 0;
    GPoint mDragOffset;
    // The starting 0 is none of the Zone values.
    int mCurrentDrag = 0;

private:
    GRect Constrain(int zone, GRect r) const;
};
