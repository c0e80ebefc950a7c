#pragma once
// The fingerprint kit: the open kit on the left, the object examined on the right. The player
// takes the brush, powders it and brushes the object, so its hidden prints slowly appear; the
// tape lifts a print that is more than half uncovered and the card turns it into what the
// object's row says (an item, flags, score, a remark). The tools follow the mouse in place of
// the pointer.
#include "app/ui/button.h"
#include "app/ui/color_control.h"
#include "app/ui/layer.h"
#include "engine/core/notify.h"
#include "engine/display/blit_fx.h"

#include <memory>
#include <string>

class HideCursor;
struct FingerprintItem;
struct FingerprintOutcome;

class FingerprintLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    // The tool in hand.
    enum PrintState : int {
        kNoTool = 0,
        kCleanBrush = 1,
        kPowderedBrush = 2,
        kEmptyTape = 3,
        kTapeWithPrint = 4,
    };
    static constexpr int kPrintControls = 7;
    // The exit button, and a remark that ends the examination.
    static constexpr int kCloseCode = 0xFFFF;
    // The remark that asks whose print it is has ended: the talk about it starts.
    static constexpr int kAskFolderCode = 0xFFFE;
    static constexpr int kAskPaperCode = 0xFFFD;
    // The talk's answer: 1001 for the topic that names the owner, 1000 for any other.
    static constexpr int kFirstAnswerCode = 1000;
    static constexpr int kLastAnswerCode = 1998;
    static constexpr int kStrokesBeforeRemark = 400;
    static constexpr float kStrokeLevel = 0.02f;

    FingerprintLayer();
    explicit FingerprintLayer(BroadcastTarget::LoadPath path);
    ~FingerprintLayer() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // The script command's way in: opens the kit on the object; false (and reported) when the
    // object has no row or the kit cannot open.
    static bool Examine(const char* noun);

    // However the kit closes (exit, Escape through the key translator, an outcome), the
    // examination ends: no tool, the counters and the reaction reset.
    void Pop() override;
    void PopNoResume() override;
    void OnDeactivate(int time) override;
    void OnUpdate(int time) override;
    void OnLayerMessage1031(ParentControl* layer, ParentControl* other) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    bool OnMouseMove(GPoint point, GPoint movement, int flags) override;
    bool OnDrag(GPoint point, GPoint movement, int flags) override;
    void Notify(int code) override;

    // Shows the object of that noun; false when it has no row.
    bool SetItem(const char* noun);
    void SetPrintState(int state);
    void Layout();
    void Dust(GPoint point);
    void LiftPrint(GPoint point);
    void ApplyToCard();
    void PlayLine(const char* key, int notifyCode, int count);

    int GetPrintState() const { return printState; }
    int GetItemRow() const { return printItem; }
    int GetStrokes() const { return noPrintCounter; }
    int GetPrintCount() const { return numPrints; }
    float GetLevel(int print) const;
    SpriteControl& GetPrint(int i) { return mPrints[i]; }
    SpriteControl& GetBrush() { return mBrush; }
    SpriteControl& GetTool() { return mTool; }
    SpriteControl& GetObjectPicture() { return mObject; }
    ColorControl& GetBar(int i) { return mBars[i]; }
    Button& GetExitButton() { return mExit; }
    const GRect& GetBrushRect() const { return BrushRect; }
    const GRect& GetTapeRect() const { return TapeRect; }
    const GRect& GetPowderRect() const { return PowderRect; }
    const GRect& GetCardRect() const { return CardRect; }
    const GRect& GetInterfaceRect() const { return InterfaceRect; }
    bool IsHidingCursor() const { return pHideCursor != nullptr; }

    // Every picture the kit itself shows (not the objects').
    static const char* const kPictures[];
    static constexpr int kPictureCount = 7;

    GPoint mOrigin;
    GPoint cursorLocation;

private:
    const FingerprintItem* Row() const;
    void Close();
    void EndExamination();
    void ShowPrint(int i, GPoint pos);
    void PlaceBars();
    void SetHitRects();
    void ApplyOutcome();
    void FirstPrintReaction(const FingerprintItem& row, int print);
    int AnswerVar(const FingerprintOutcome& outcome) const;
    void GiveMatch(const FingerprintItem& row);
    void Answer(int code);

    int printState = kNoTool;
    int printItem = -1;
    bool printUncovered = false;
    bool fAlreadyWarned = false;
    int numPrints = 0;
    int whichPrint = 0;
    int noPrintCounter = 0;
    GBlitFx blitFx[kPrintControls];
    GRect BrushRect, TapeRect, PowderRect, CardRect, InterfaceRect;
    std::unique_ptr<HideCursor> pHideCursor;

    SpriteControl mKit;
    SpriteControl mBrush;
    SpriteControl mTool;
    SpriteControl mObject;
    SpriteControl mPrints[kPrintControls];
    ColorControl mBars[4];
    Button mExit;
    bool mHasExit = false;
};
