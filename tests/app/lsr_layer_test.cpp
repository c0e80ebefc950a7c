// The LSR book opened as the game opens it: the page and the pictures each "LSRState" gives,
// the arrows stopping at the first and last pages, a Ctrl-click without its action, a layer
// over the book rebuilding it from the state now, and the places on a larger screen.
#include "app/screens/lsr_layer.h"
#include "app/ui/layer_mgr.h"
#include "app/world/script/generics.h"
#include "app/world/stage/plate.h"
#include "app/world/story/flag_mgr.h"
#include "engine/savegame/save_game.h"
#include "tests/app/quiet_save_host.h"
#include "tests/app/ui_widget_fixture.h"

#include <string>
#include <vector>

namespace {

class LSRLayerTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // As the running game keeps it: a load fills this one.
        app->mFlagMgr = new FlagMgr();
        KeepAsCore(app->mFlagMgr);
        for (const char* look : {"exitn", "exitd", "exithov", "exitdis"})
            MakeSprite(look, 60, 30, 0x404040);
        for (const std::string& name : LSRLayer::PictureNames())
            MakeSprite(name.c_str(), name.size() > 12 ? 40 : 64, name.size() > 12 ? 30 : 40,
                       0x2080C0);
    }
    LSRLayer* Open(int state) {
        app->mFlagMgr->SetIntVariable(LSRLayer::kStateVariable, state);
        if (!app->mLayerMgr->OpenLayer(kLayerLSR, 1))
            return nullptr;
        return dynamic_cast<LSRLayer*>(ui->GetCurrentLayer());
    }
    // Each sign's picture: "fin", "lit" or "" for a click area.
    static std::vector<std::string> Pictures(const LSRLayer& book) {
        std::vector<std::string> out;
        for (const Plate* plate : book.GetSigns()) {
            const std::string& name = plate->mName;
            out.push_back(name.size() > 4 ? name.substr(name.size() - 3) : "");
        }
        return out;
    }
    // The signs whose plates are on the page now.
    static std::vector<int> Shown(LSRLayer& book) {
        std::vector<int> out;
        for (std::size_t i = 0; i < book.GetSigns().size(); ++i)
            if (book.HasChild(book.GetSigns()[i]))
                out.push_back(static_cast<int>(i));
        return out;
    }
};

TEST_F(LSRLayerTest, EachStateOpensAtItsSignsPageWithTheSignsItHasDone) {
    using V = std::vector<std::string>;
    const std::string f = "fin", l = "lit", o = "";
    const struct {
        int state;
        int page;
        std::vector<int> shown;
        V pictures;
    } cases[] = {
        {0, 0, {0, 1}, V{l, o, o, o, o, o, o, o, o, o, o, o, o}},
        {5, 2, {4, 6}, V{f, f, f, f, f, l, o, o, o, o, o, o, o}},
        {12, 5, {11, 12}, V{f, f, f, f, f, f, f, f, f, f, f, f, l}},
        // Out of the book's range: every sign finished at the last page, or the first sign.
        {13, 5, {11, 12}, V{f, f, f, f, f, f, f, f, f, f, f, f, f}},
        {40, 5, {11, 12}, V{f, f, f, f, f, f, f, f, f, f, f, f, f}},
        {-2, 0, {0, 1}, V{l, o, o, o, o, o, o, o, o, o, o, o, o}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        LSRLayer* book = Open(c.state);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->GetCurrentPage(), c.page);
        EXPECT_EQ(Shown(*book), c.shown);
        EXPECT_EQ(Pictures(*book), c.pictures);
        app->mLayerMgr->CloseLayer(kLayerLSR);
        EXPECT_TRUE(book->GetSigns().empty());
    }
}

TEST_F(LSRLayerTest, ArrowsTurnPagesAndStopAtTheFirstAndLast) {
    LSRLayer* book = Open(0);
    ASSERT_NE(book, nullptr);
    Key(37);
    EXPECT_EQ(book->GetCurrentPage(), 0);
    for (int i = 0; i < 8; ++i)
        Key(39);
    EXPECT_EQ(book->GetCurrentPage(), 5);
    EXPECT_EQ(Shown(*book), (std::vector<int>{11, 12}));
    Key(37);
    EXPECT_EQ(book->GetCurrentPage(), 4);
    // A Ctrl-click on a sign without an "INSPECT_UNDO" case is a plain click: the book stays.
    const GRect sign = book->GetSigns()[9]->GetRect();
    book->OnClick(GPoint(sign.left + 5, sign.top + 5), 16);
    EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerLSR));
    Key(27);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerLSR));
}

TEST_F(LSRLayerTest, ALayerOverTheBookRebuildsItFromTheStateWhenPopped) {
    LSRLayer* book = Open(2);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetCurrentPage(), 1);
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerGameHelp, 1));
    EXPECT_TRUE(book->GetSigns().empty());
    app->mFlagMgr->SetIntVariable(LSRLayer::kStateVariable, 7);
    app->mLayerMgr->CloseLayer(kLayerGameHelp);
    ASSERT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerLSR));
    EXPECT_EQ(book->GetCurrentPage(), 3);
    EXPECT_EQ(Pictures(*book)[6], "fin");
    EXPECT_EQ(Pictures(*book)[7], "lit");
}

TEST_F(LSRLayerTest, TheDesignAreaIsCentredOnALargerScreen) {
    EXPECT_EQ(LSRLayer::OriginFor(GRect(0, 0, 800, 600)), GPoint(80, 60));
    EXPECT_EQ(LSRLayer::OriginFor(GRect(0, 0, 640, 480)), GPoint(0, 0));
    EXPECT_EQ(LSRLayer::GetExitButtonPos(GRect(0, 0, 800, 600)), GPoint(5, 565));
    LSRLayer* book = Open(0);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetExitButton().GetRect().left, 5);
    EXPECT_EQ(book->GetExitButton().GetRect().top, mHeight - 35);
    EXPECT_EQ(book->GetSigns()[0]->GetRect().left, 150);
}

TEST_F(LSRLayerTest, ASaveTakenWhileOpenLoadsWithTheBooksThirteenSigns) {
    LSRLayer* book = Open(5);
    ASSERT_NE(book, nullptr);
    const std::string file = mDir.Path() + "/lsr.sav";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        SaveJournal journal;
        QuietSaveHost host;
        ASSERT_TRUE(SaveGame(host, journal, file, "lsr", binary, 0)) << host.mMessages;
        ASSERT_TRUE(LoadGame(host, journal, file)) << host.mMessages;
        book = dynamic_cast<LSRLayer*>(app->mLayerMgr->GetLayer(kLayerLSR, false));
        ASSERT_NE(book, nullptr);
        EXPECT_TRUE(app->mLayerMgr->IsLayerOnTop(kLayerLSR));
        EXPECT_EQ(book->GetSigns().size(), 13u);
        // Every plate the load made belongs to the book: nothing is left over.
        EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 13u);
        EXPECT_EQ(Shown(*book), (std::vector<int>{4, 6}));
        Key(39);
        EXPECT_EQ(book->GetCurrentPage(), 3);
        Key(37);
        EXPECT_EQ(Shown(*book), (std::vector<int>{4, 6}));
    }
    Key(27);
    EXPECT_FALSE(app->mLayerMgr->IsLayerInStack(kLayerLSR));
    EXPECT_EQ(Plate::sRuntimeClass.GetInstanceCount(), 0u);
}

TEST_F(LSRLayerTest, TheScriptCommandsTurnPagesOnlyWhileTheBookIsOnTop) {
    Generics commands;
    EXPECT_EQ(commands.TurnLSRPageRight(), 1);
    LSRLayer* book = Open(2);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(commands.TurnLSRPageRight(), 0);
    EXPECT_EQ(book->GetCurrentPage(), 2);
    EXPECT_EQ(commands.TurnLSRPageLeft(), 0);
    EXPECT_EQ(commands.TurnLSRPageLeft(), 0);
    EXPECT_EQ(book->GetCurrentPage(), 0);
    EXPECT_EQ(Shown(*book), (std::vector<int>{0, 1}));
    ASSERT_TRUE(app->mLayerMgr->OpenLayer(kLayerGameHelp, 1));
    EXPECT_EQ(commands.TurnLSRPageRight(), 1);
    app->mLayerMgr->CloseLayer(kLayerGameHelp);
    // Back on top, the book opens again at the page of the sign in work.
    EXPECT_EQ(book->GetCurrentPage(), 1);
}

} // namespace
