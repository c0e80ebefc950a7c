#pragma once
// The LSR book: six pages of the thirteen signs, finished, lit (the one being worked on) or
// not yet reached (an invisible click area standing for the sign's noun). The book opens at
// the page of the sign in work, the arrow keys turn its pages, Escape or the exit button close
// it. The sign plates exist only while the book is on top and are built from "LSRState" each
// time it comes there.
#include "app/ui/button.h"
#include "app/ui/color_control.h"
#include "app/ui/layer.h"
#include "engine/core/notify.h"

#include <deque>
#include <string>
#include <vector>

class Plate;

class LSRLayer : public Layer, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kExitCode = 0;
    static constexpr int kSignCount = 13;
    static constexpr int kPageCount = 6;
    // "LSRState": the sign being worked on.
    static constexpr int kStateVariable = 8;

    LSRLayer();
    explicit LSRLayer(BroadcastTarget::LoadPath path);
    ~LSRLayer() override;
    static bool PersistMembers(void* object, GPersistState& state, int version);

    void OnLayerMessage1031(ParentControl*, ParentControl*) override {}
    void OnLayerMessage1032(ParentControl* previous, ParentControl* top) override;
    void OnLayerMessage1033(ParentControl* layer, ParentControl* other) override;
    void OnScreenChange(GSize oldScreen, const GRect& oldDesign, const GRect& newDesign) override;
    bool OnKeyDown(int key, int flags) override;
    bool OnClick(GPoint point, int flags) override;
    void Notify(int code) override;

    void ShowPage(int page);
    void TurnPage(bool left);
    // The sign in work from "LSRState", within the book's signs (13 and more: all finished).
    static int SignInWork(int state, bool* allFinished);
    // Where the 640 x 480 design area starts on a screen of that size.
    static GPoint OriginFor(const GRect& screen);
    static GPoint GetExitButtonPos(const GRect& screen);

    int GetCurrentPage() const { return mCurrentPage; }
    const std::deque<Plate*>& GetSigns() const { return mLSR; }
    // Every picture the book may show (the pages, each sign finished and lit).
    static std::vector<std::string> PictureNames();
    // The two sign plates page p shows.
    static void PageSigns(int page, int& first, int& second);
    Button& GetExitButton() { return mExit; }

    GPoint mOrigin;

private:
    void DeletePlates();
    void RemovePage();
    ColorControl mBackdrop;
    SpriteControl mPicture;
    Button mExit;
    bool mHasExit = false;
    int mCurrentPage = -1;
    std::deque<Plate*> mLSR;
};
