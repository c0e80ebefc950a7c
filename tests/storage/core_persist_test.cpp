// Core classes through a save and a load: observer links come back symmetric, and links a
// save gives only one side of are dropped.
#include "engine/core/observer.h"
#include "tests/support/persist_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class PWatcher : public Observer {
    G_DECLARE_RUNTIME_CLASS()
    PWatcher() { sRuntimeClass.AddInstance(this); }
    ~PWatcher() override {
        DropAllLinks();
        sRuntimeClass.RemoveInstance(this);
    }
    void Update(Subject*) override { ++updates; }
    int updates = 0;
};

void* CreateWatcher() {
    return new PWatcher;
}
GRuntimeClass* const kObserverBase[] = {&Observer::sRuntimeClass};
GRuntimeClass PWatcher::sRuntimeClass("PWatcher", 1, sizeof(PWatcher), 500, &CreateWatcher, nullptr,
                                      nullptr, 1, kObserverBase, &DeleteInstance<PWatcher>);

struct Loaded {
    PWatcher* watcher = nullptr;
    Subject* subject = nullptr;
};

Loaded Find(const GPersistLoader& loader) {
    Loaded out;
    for (const auto& [object, cls] : loader.GetCreated()) {
        if (cls == G_RUNTIME_CLASS(PWatcher))
            out.watcher = static_cast<PWatcher*>(object);
        else if (cls == G_RUNTIME_CLASS(Subject))
            out.subject = static_cast<Subject*>(object);
    }
    return out;
}

TEST(CorePersist, ObserverPairSurvivesBothForms) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::string data;
        {
            PWatcher watcher;
            Subject subject;
            watcher.AddSubject(&subject);
            watcher.IgnoreChanges(&subject, true);
            data = persist_fixture::Save(text);
        }
        GPersistLoader loader;
        const persist_fixture::LoadResult r = persist_fixture::Load(data, loader);
        EXPECT_TRUE(r.maps && r.objects);
        const Loaded l = Find(loader);
        ASSERT_NE(l.watcher, nullptr);
        ASSERT_NE(l.subject, nullptr);
        EXPECT_EQ(l.watcher->GetLinks(), std::vector<Multilink*>{l.subject});
        EXPECT_EQ(l.subject->GetLinks(), std::vector<Multilink*>{l.watcher});
        EXPECT_TRUE(l.watcher->IsIgnoring(l.subject));
        l.watcher->IgnoreChanges(l.subject, false);
        l.subject->NotifyObservers();
        EXPECT_EQ(l.watcher->updates, 1);
        delete l.subject; // cuts the link on both sides
        EXPECT_TRUE(l.watcher->GetLinks().empty());
        delete l.watcher;
    }
}

TEST(CorePersist, OneSidedLinksFromASaveAreDropped) {
    std::string text;
    {
        PWatcher watcher;
        Subject subject;
        watcher.AddSubject(&subject);
        text = persist_fixture::Save(true);
    }
    // The subject's own list is emptied: only the watcher still names it.
    const std::size_t at = text.find("[Member:Multilink:1:mLinks]\r\n-count = 1");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at + std::strlen("[Member:Multilink:1:mLinks]\r\n-count = "), 1, "0");
    GPersistLoader loader;
    persist_fixture::Load(text, loader);
    const Loaded l = Find(loader);
    ASSERT_NE(l.watcher, nullptr);
    ASSERT_NE(l.subject, nullptr);
    EXPECT_TRUE(l.watcher->GetLinks().empty());
    EXPECT_TRUE(l.subject->GetLinks().empty());
    delete l.subject;
    delete l.watcher;
}

} // namespace

#include "engine/core/report_mgr.h"
#include "engine/core/report_stream.h"

namespace {

// Loads a text save, which must read whole, and answers the report manager it made (null when
// it made none).
ReportMgr* LoadReportMgr(const std::string& text, GPersistLoader& loader) {
    const persist_fixture::LoadResult r = persist_fixture::Load(text, loader);
    EXPECT_TRUE(r.maps && r.objects);
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(ReportMgr))
            return static_cast<ReportMgr*>(object);
    return nullptr;
}

TEST(CorePersist, ReportStreamsComeBackInsideTheLogDirectory) {
    std::string text;
    {
        ReportMgr mgr(ReportMgr::LoadPath{});
        mgr.mStreams.push_back(std::make_unique<ReportStream>());
        ReportStream& s = *mgr.mStreams[0];
        s.mName = "Game";
        s.mAction = kReportWarning;
        s.mOutput = kReportOutputFile;
        s.mContent = kReportBegin | kReportDate;
        s.mFilename = "game.log";
        s.mEnabled = true;
        text = persist_fixture::Save(true);
    }
    EXPECT_NE(text.find("mAction = "), std::string::npos);
    const std::size_t at = text.find("mFilename = game.log");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, std::strlen("mFilename = game.log"), "mFilename = ../../outside/evil.log");

    GPersistLoader loader;
    ReportMgr* mgr = LoadReportMgr(text, loader);
    ASSERT_NE(mgr, nullptr);
    ASSERT_EQ(mgr->GetStreamCount(), 1);
    const ReportStream& s = *mgr->GetStream(0);
    EXPECT_EQ(s.mName, "Game");
    EXPECT_EQ(s.mAction, kReportWarning);
    EXPECT_EQ(s.mContent, static_cast<uint32_t>(kReportBegin | kReportDate));
    EXPECT_EQ(s.mFilename, "evil.log");
    EXPECT_TRUE(s.mEnabled);
    delete mgr;
}

// A stream's block level comes back as it was saved, a level below 0 (a block closed once too
// often, which the next opened block brings back to 0 without a header) included; only a level
// beyond any real nesting is taken as damage.
TEST(CorePersist, ReportBlockLevelsComeBackAsSavedUnlessBeyondAnyNesting) {
    const struct {
        int saved;
        int loaded;
    } kCases[] = {{-1, -1},       {0, 0},      {3, 3},    {-65535, -65535},
                  {65535, 65535}, {-65536, 0}, {70000, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.saved);
        std::string text;
        {
            ReportMgr mgr(ReportMgr::LoadPath{});
            mgr.mStreams.push_back(std::make_unique<ReportStream>());
            mgr.mStreams[0]->mName = "Levels";
            mgr.mStreams[0]->mBlockLevel = c.saved;
            text = persist_fixture::Save(true);
        }
        GPersistLoader loader;
        ReportMgr* mgr = LoadReportMgr(text, loader);
        ASSERT_NE(mgr, nullptr);
        ASSERT_EQ(mgr->GetStreamCount(), 1);
        EXPECT_EQ(mgr->GetStream(0)->mBlockLevel, c.loaded);
        delete mgr;
    }
}

// A count is bounded by the entries the save holds, not by its bytes: a long value does not
// buy a container room for elements that are not there.
TEST(CorePersist, AStreamCountBeyondWhatTheSaveHoldsIsRefused) {
    std::string text;
    {
        ReportMgr mgr(ReportMgr::LoadPath{});
        mgr.mStreams.push_back(std::make_unique<ReportStream>());
        mgr.mStreams[0]->mName = std::string(200000, 'n');
        text = persist_fixture::Save(true);
    }
    const std::size_t at = text.find("-count = 1\r\n");
    ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);
    text.replace(at, std::strlen("-count = 1"), "-count = 100000");
    ASSERT_LT(100000u, text.size());

    GPersistLoader loader;
    const persist_fixture::LoadResult r = persist_fixture::Load(text, loader);
    EXPECT_FALSE(r.objects);
    // Nothing of the refused load may stay registered: later saves would carry it.
    for (const auto& [object, cls] : loader.GetCreated()) {
        if (cls == G_RUNTIME_CLASS(ReportMgr)) {
            EXPECT_LT(static_cast<ReportMgr*>(object)->GetStreamCount(), 100);
            delete static_cast<ReportMgr*>(object);
        } else if (cls == G_RUNTIME_CLASS(ReportStream)) {
            delete static_cast<ReportStream*>(object);
        }
    }
}

} // namespace
