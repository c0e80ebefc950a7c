// Whole object graphs through the saver and loader: maps, containment, core objects, ghosts,
// smart references, class ordering, the header and its probe, and hostile saves.
#include "tests/support/persist_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace persist_fixture;

class Messages : public GPersistProgress {
public:
    void OnProgress(float) override {}
    void OnMessage(const char* text) override { messages.emplace_back(text); }
    bool Has(const char* prefix) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    }
    std::vector<std::string> messages;
};

// Classes placed by order value around the engine's data.
class POrder50 {
    G_DECLARE_RUNTIME_CLASS()
    static bool Persist(GPersistState& s, int) {
        int v = 50;
        return PersistInt(s, "v", v, 0);
    }
};
class POrder51b {
    G_DECLARE_RUNTIME_CLASS()
    static bool Persist(GPersistState& s, int) {
        int v = 51;
        return PersistInt(s, "v", v, 0);
    }
};
class POrder51a {
    G_DECLARE_RUNTIME_CLASS()
    static bool Persist(GPersistState& s, int) {
        int v = 51;
        return PersistInt(s, "v", v, 0);
    }
};
GRuntimeClass POrder50::sRuntimeClass("POrder50", 1, 1, 50, nullptr, nullptr, &POrder50::Persist, 0,
                                      nullptr);
GRuntimeClass POrder51b::sRuntimeClass("pOrder51b", 1, 1, 51, nullptr, nullptr, &POrder51b::Persist,
                                       0, nullptr);
GRuntimeClass POrder51a::sRuntimeClass("POrder51a", 1, 1, 51, nullptr, nullptr, &POrder51a::Persist,
                                       0, nullptr);

class Engine : public GPersistEngine {
public:
    int CountResources(GPersistState&) override { return 3; }
    void PersistEngine(GPersistState& s, GPersistProgressStep&) override {
        s.BeginSection("Engine Data");
        PersistInt(s, "resources", resources, 0);
        s.EndSection();
        ++persisted;
    }
    void ResourcesLoaded(GPersistState&) override { ++loaded; }
    int resources = 0;
    int persisted = 0;
    int loaded = 0;
};

struct Scene {
    PCore core;
    PGhost ghost;
    Graph graph;
    Scene(int count = 7) { Build(graph, count, &core, &ghost); }
};

void CheckLoaded(const GPersistLoader& loader, int count, const PCore& core) {
    std::vector<PNode*> nodes;
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(PNode))
            nodes.push_back(static_cast<PNode*>(object));
    ASSERT_EQ(static_cast<int>(nodes.size()), count);
    // Nodes come back in the order they were saved: by address within their class, which
    // need not be the build order, so find each by its value.
    std::vector<PNode*> byIndex(static_cast<std::size_t>(count));
    for (PNode* n : nodes) {
        const int i = (n->mValue - 1) / 7;
        ASSERT_TRUE(i >= 0 && i < count);
        byIndex[static_cast<std::size_t>(i)] = n;
    }
    for (int i = 0; i < count; ++i) {
        PNode* n = byIndex[static_cast<std::size_t>(i)];
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->mLeaf.mValue, i);
        EXPECT_EQ(n->mNext, byIndex[static_cast<std::size_t>((i + 1) % count)]);
        EXPECT_EQ(n->mLeafRef, &byIndex[static_cast<std::size_t>((i + 2) % count)]->mLeaf);
        EXPECT_EQ(n->mCore, &core);
        EXPECT_EQ(n->mGhost, nullptr);
        if (i % 3 == 0) {
            ASSERT_TRUE(n->mShared);
            EXPECT_EQ(n->mShared->mLabel, "shared " + std::to_string(i));
            if (i + 1 < count) {
                EXPECT_EQ(n->mShared.GetHolder(),
                          byIndex[static_cast<std::size_t>(i + 1)]->mShared.GetHolder());
                EXPECT_EQ(n->mShared.GetRefCount(), 2);
            }
        } else if (i % 3 == 2) {
            EXPECT_FALSE(n->mShared);
        }
    }
    EXPECT_EQ(core.mCounter, 42);
}

TEST(PersistGraph, RoundTripRestoresEveryPointerInBothForms) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::string data;
        Scene scene;
        scene.core.mCounter = 42;
        data = Save(text);
        scene.graph.nodes.clear(); // a fresh registry: only the core object remains
        scene.core.mCounter = 0;
        EXPECT_EQ(PNode::sRuntimeClass.GetInstanceCount(), 0u);
        EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 0u);

        GPersistLoader loader;
        Messages messages;
        const LoadResult r = Load(data, loader, &messages);
        EXPECT_EQ(r.error, -1);
        EXPECT_TRUE(r.header);
        EXPECT_TRUE(r.maps);
        EXPECT_TRUE(r.objects) << (messages.messages.empty() ? "" : messages.messages[0]);
        CheckLoaded(loader, 7, scene.core);
        // The reader went with the load: a look-up that fails afterwards reports to nobody
        // rather than to freed memory (AddressSanitizer would catch it).
        EXPECT_EQ(loader.Resolve(PNode::sRuntimeClass.m_ClassId, 999), nullptr);
        EXPECT_EQ(loader.ResolveClass(9999), nullptr);
        // Leaves inside nodes are found again, never created. What the factories made is
        // dynamic; the leaves inside keep the default kind.
        for (const auto& [object, cls] : loader.GetCreated()) {
            EXPECT_NE(cls, G_RUNTIME_CLASS(PLeaf));
            ASSERT_NE(cls->FindInstance(object), nullptr);
            EXPECT_EQ(cls->FindInstance(object)->mKind, kInstanceDynamic) << cls->m_Name;
            if (cls == G_RUNTIME_CLASS(PNode)) {
                const PLeaf& leaf = static_cast<PNode*>(object)->mLeaf;
                EXPECT_EQ(PLeaf::sRuntimeClass.FindInstance(&leaf)->mKind, kInstanceDefault);
            }
        }
        DestroyCreated(loader);
        EXPECT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 0u);
        EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 0u);
    }
}

TEST(PersistGraph, TextSaveShowsMapsAndClassOrder) {
    Scene scene(2);
    Engine engine;
    const std::string text = Save(true, &engine);
    EXPECT_EQ(engine.persisted, 1);
    const auto at = [&](const char* s) { return text.find(s); };
    for (const char* s : {"[Header]", "[Class Map]", "[Instance Map]", "[Ventrix Persistence]",
                          "[Class:PCore]", "[Class:POrder50]", "[Engine Data]", "[Class:POrder51a]",
                          "[Class:pOrder51b]", "[Class:PNode]"})
        ASSERT_NE(at(s), std::string::npos) << s;
    EXPECT_LT(at("[Class:PCore]"), at("[Class:POrder50]"));
    EXPECT_LT(at("[Class:POrder50]"), at("[Engine Data]"));
    EXPECT_LT(at("[Engine Data]"), at("[Class:POrder51a]"));
    EXPECT_LT(at("[Class:POrder51a]"), at("[Class:pOrder51b]"));
    // A class callback without instances still gets its block.
    EXPECT_NE(text.find("[Class:POrder50]\r\n@ Version = 1\r\n@ Object Size = 1\r\n"
                        "@ Instance Count = 0\r\nv = 50\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[Ventrix Persistence]\r\ncount = 3\r\n"), std::string::npos);
    // The ghost is in neither map; the leaf only in its node's contained list.
    EXPECT_EQ(text.find("PGhost"), std::string::npos);
    EXPECT_NE(text.find(";contained count=1;0c=" + std::to_string(PLeaf::sRuntimeClass.m_ClassId)),
              std::string::npos);
    EXPECT_NE(text.find("mGhost = \"\""), std::string::npos);
}

TEST(PersistGraph, UnknownClassesAndVersionChangesAreReported) {
    Scene scene(2);
    std::string text = Save(true);
    scene.graph.nodes.clear();
    // Rename the shared class in the class map: its objects are not created.
    std::string renamed = text;
    const std::size_t at = renamed.find("name=PShared");
    ASSERT_NE(at, std::string::npos);
    renamed.replace(at, 12, "name=PGone");
    {
        GPersistLoader loader;
        Messages messages;
        const LoadResult r = Load(renamed, loader, &messages);
        EXPECT_FALSE(r.maps);
        EXPECT_TRUE(messages.Has("(DbLoad) Class does not exist: Cannot find saved class 'PGone'"));
        EXPECT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 0u);
        DestroyCreated(loader);
    }
    // An older class version loads with a report, and the callback sees the saved one.
    std::string older = text;
    const std::size_t block = older.find("[Class:PNode]\r\n@ Version = 1");
    ASSERT_NE(block, std::string::npos);
    older.replace(block + 27, 1, "0");
    {
        GPersistLoader loader;
        Messages messages;
        const LoadResult r = Load(older, loader, &messages);
        EXPECT_TRUE(r.objects);
        EXPECT_TRUE(
            messages.Has("(DbLoad) Class version mismatch: Class 'PNode' version mismatch - "
                         "save is 0, RTTI is 1"));
        DestroyCreated(loader);
    }
}

// A class map that names one class under several ids is refused: each id would read the
// class's whole instance section again, which makes the load quadratic in the save's size.
TEST(PersistGraph, AClassMappedUnderSeveralIdsIsRefused) {
    Scene scene(2);
    std::string text = Save(true);
    scene.graph.nodes.clear();
    const std::size_t map = text.find("[Class Map]\r\ncount = ");
    ASSERT_NE(map, std::string::npos);
    const std::size_t countAt = map + std::strlen("[Class Map]\r\ncount = ");
    const std::size_t countEnd = text.find("\r\n", countAt);
    const int count = std::stoi(text.substr(countAt, countEnd - countAt));
    std::string extra;
    for (int k = 0; k < 50; ++k)
        extra += std::to_string(count + k) + " = name=PNode;serial id=" + std::to_string(1000 + k) +
                 "\r\n";
    text.insert(countEnd + 2, extra);
    text.replace(countAt, countEnd - countAt, std::to_string(count + 50));

    GPersistLoader loader;
    Messages messages;
    const LoadResult r = Load(text, loader, &messages);
    EXPECT_FALSE(r.maps);
    EXPECT_TRUE(messages.Has("Bad file format: Class 'PNode' mapped twice"));
    DestroyCreated(loader);
}

TEST(PersistGraph, PointerToAnotherClassIsRefused) {
    Scene scene(2);
    std::string text = Save(true);
    scene.graph.nodes.clear();
    // Point mNext at the leaf embedded in a node: registered, but not a PNode.
    const std::string leaf = std::to_string(PLeaf::sRuntimeClass.m_ClassId);
    const std::size_t at = text.find("mNext = ");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find("\r\n", at);
    const std::size_t leafRef = text.find("mLeafRef = ");
    const std::string target = text.substr(leafRef + 11, text.find("\r\n", leafRef) - leafRef - 11);
    text.replace(at + 8, end - at - 8, target);
    GPersistLoader loader;
    Messages messages;
    const LoadResult r = Load(text, loader, &messages);
    EXPECT_FALSE(r.objects && messages.messages.empty());
    for (const auto& [object, cls] : loader.GetCreated()) {
        if (cls == G_RUNTIME_CLASS(PNode)) {
            PNode* next = static_cast<PNode*>(object)->mNext;
            EXPECT_TRUE(next == nullptr || PNode::sRuntimeClass.FindInstance(next));
        }
    }
    EXPECT_TRUE(messages.Has("(XferLoad) Lookup failure"));
    DestroyCreated(loader);
}

TEST(PersistGraph, SmartReferencesCountAndRelease) {
    SRepRef<PShared> a(new PShared);
    SRepRef<PShared> b = a;
    EXPECT_EQ(a.GetRefCount(), 2);
    b = a.Get(); // the object it already holds: nothing changes
    EXPECT_EQ(a.GetRefCount(), 2);
    b = SRepRef<PShared>();
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 1u);
    a = nullptr;
    EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 0u);
    EXPECT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 0u);
}

TEST(PersistGraph, HeaderProbeAndChecks) {
    Scene scene(1);
    const std::string binary = Save(false);
    const std::string text = Save(true) + "\r\n[PersistHeaderDelimiter]\r\n";
    GPersistHeader probe(0, 0, 0, "");
    auto probeOf = [&](const std::string& data, uint32_t id = kProductId) {
        GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
        return probe.Probe(id, in);
    };
    EXPECT_TRUE(probeOf(binary));
    EXPECT_TRUE(probeOf(text));
    EXPECT_FALSE(probeOf(binary, 0x12345678));
    EXPECT_FALSE(probeOf(binary.substr(0, 19)));
    std::string altered = binary;
    altered[5] = 'X';
    EXPECT_FALSE(probeOf(altered));
    EXPECT_FALSE(probeOf("not a save at all, just some text\n"));
    EXPECT_EQ(binary.compare(4, 4, "Save"), 0);

    // The header alone is 239 bytes in binary.
    {
        GStringOutputStream out;
        GBinaryPersistWriter w(nullptr, out);
        GPersistHeader h(kProductId, 1, 2, "c");
        h.Persist(w, true);
        EXPECT_EQ(out.GetData().size(), 239u);
    }
    struct Case {
        const char* from;
        const char* to;
        int error;
        const char* report;
    } cases[] = {
        {"Executable Mode = Production", "Executable Mode = release", GPersistState::kCoreVersion,
         nullptr},
        {"Executable Mode = Production\r\n", "", -1, nullptr},
        {"Save Version = 4", "Save Version = 3", -1,
         "(DbLoad) Class version mismatch: Save header"},
        {"Save ID = 'evaS'", "Save ID = 'evaX'", GPersistState::kUnrecognizedFormat, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string edited = text;
        const std::size_t at = edited.find(c.from);
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, std::strlen(c.from), c.to);
        GMemoryInputStream in(edited.data(), static_cast<int32_t>(edited.size()));
        GTextPersistReader reader(nullptr, in, "PersistHeaderDelimiter");
        Messages messages;
        reader.SetProgress(&messages);
        GPersistHeader h(0, 0, 0, "");
        int error = -1;
        try {
            h.Persist(reader, true);
        } catch (GPersistState::X x) {
            error = x;
        }
        EXPECT_EQ(error, c.error);
        if (c.report != nullptr) {
            EXPECT_TRUE(messages.Has(c.report));
        }
    }
    // In binary a header version mismatch throws.
    std::string old = binary;
    old[8] = 3;
    GMemoryInputStream in(old.data(), static_cast<int32_t>(old.size()));
    GBinaryPersistReader reader(nullptr, in);
    GPersistHeader h(0, 0, 0, "");
    int error = -1;
    try {
        h.Persist(reader, true);
    } catch (GPersistState::X x) {
        error = x;
    }
    EXPECT_EQ(error, GPersistState::kClientVersion);
}

TEST(PersistGraph, SessionSerialsCount) {
    const int first = NextSessionSerial();
    EXPECT_EQ(NextSessionSerial(), first + 1);
}

// The session serial counts the saves of one run of the program: in a fresh process (the
// threadsafe death-test style starts the binary anew) the first save's header carries 1 and
// the second's 2.
TEST(PersistGraph, TheSecondSaveOfARunCarriesSessionSerial2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<uint32_t> serials;
            for (int i = 0; i < 2; ++i) {
                const std::string data = Save(false);
                GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
                GBinaryPersistReader reader(nullptr, in);
                GPersistHeader header(0, 0, 0, "");
                header.Persist(reader, true);
                serials.push_back(header.mSessionSerialId);
            }
            std::_Exit(serials == std::vector<uint32_t>{1, 2} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A save is untrusted input: every cut and random bit flips give a clean failure or a
// load, never a crash, and each load leaves only objects the test can release.
TEST(PersistGraph, HostileSavesFailCleanly) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        PCore core; // exists in every run, so loads find it
        std::string data;
        {
            PGhost ghost;
            Graph graph;
            Build(graph, 4, &core, &ghost);
            data = Save(text);
        }
        for (std::size_t cut = 0; cut < data.size(); ++cut) {
            GPersistLoader loader;
            const LoadResult r = Load(data.substr(0, cut), loader);
            // Under 8 bytes the save id is gone and the data is taken for text.
            if (!text && cut >= 8) {
                EXPECT_EQ(r.error, GPersistState::kReadError) << cut;
            } else if (!text || cut < data.find("[Instance Map]")) {
                // A text save has no length of its own: a cut among the class blocks may
                // only lose values, which load as their defaults.
                EXPECT_TRUE(r.error != -1 || !r.header || !r.maps || !r.objects) << cut;
            }
            DestroyCreated(loader);
        }
        {
            GPersistLoader loader;
            const LoadResult whole = Load(data, loader);
            EXPECT_TRUE(whole.error == -1 && whole.maps && whole.objects);
            DestroyCreated(loader);
        }
        std::mt19937 random(text ? 7 : 11);
        for (int flip = 0; flip < 10000; ++flip) {
            std::string bad = data;
            const std::size_t at = random() % bad.size();
            bad[at] = static_cast<char>(bad[at] ^ (1 << (random() % 8)));
            GPersistLoader loader;
            const LoadResult r = Load(bad, loader);
            EXPECT_TRUE(r.error >= -1 && r.error <= 8);
            DestroyCreated(loader);
        }
    }
}

// Holds a shared object that no other saved object names: what a load gives it is its own.
class PKeeper {
    G_DECLARE_RUNTIME_CLASS()
    PKeeper() { sRuntimeClass.AddInstance(this)->mKind = kInstanceCore; }
    ~PKeeper() { sRuntimeClass.RemoveInstance(this); }
    PKeeper(const PKeeper&) = delete;
    PKeeper& operator=(const PKeeper&) = delete;
    static bool PersistMembers(void* o, GPersistState& s, int) {
        auto* keeper = static_cast<PKeeper*>(o);
        const bool ok = PersistPointer(s, "mKept", keeper->mKept);
        if (!s.IsSaving() && s.GetLoader() != nullptr && !s.GetLoader()->Claim(keeper->mKept))
            keeper->mKept = nullptr;
        return ok;
    }
    PShared* mKept = nullptr;
};
GRuntimeClass PKeeper::sRuntimeClass("PKeeper", 1, sizeof(PKeeper), 40, nullptr,
                                     &PKeeper::PersistMembers, nullptr, 0, nullptr);

std::size_t MadeObjectsLeft() {
    return PNode::sRuntimeClass.GetInstanceCount() + PLeaf::sRuntimeClass.GetInstanceCount() +
           PShared::sRuntimeClass.GetInstanceCount() +
           SRepRttiBase::sRuntimeClass.GetInstanceCount();
}

std::string Replaced(std::string data, const std::string& from, const std::string& to) {
    const std::size_t at = data.find(from);
    if (at != std::string::npos)
        data.replace(at, from.size(), to);
    return data;
}

// A damaged save fails with a clear word on what is wrong, and leaves none of the objects its
// load made: not registered, not leaked (the suite runs under leak detection), not freed twice
// although the ring of nodes, their embedded leaves and the shared objects were half wired.
TEST(PersistGraph, AFailedLoadFreesEverythingItMade) {
    struct Case {
        const char* name;
        bool text;
        std::string (*damage)(const std::string&);
        int error; // thrown, or -1 when the load reports and the caller gives it up
        bool maps; // whether the maps read whole, so that the objects were being read
        const char* message;
    };
    const Case cases[] = {
        {"binary cut among the objects", false,
         [](const std::string& d) { return d.substr(0, d.size() * 3 / 4); },
         GPersistState::kReadError, true, nullptr},
        {"binary cut in the instance map", false,
         [](const std::string& d) { return d.substr(0, d.find("PShared") + 40); },
         GPersistState::kReadError, false, nullptr},
        {"binary naming an unknown class", false,
         [](const std::string& d) { return Replaced(d, "PNode", "PNodX"); }, -1, false,
         "(DbLoad) Class does not exist: Cannot find saved class 'PNodX'"},
        {"text with an unknown class id", true,
         [](const std::string& d) {
             const std::string node = std::to_string(PNode::sRuntimeClass.m_ClassId);
             return Replaced(d, "class id=" + node + ";", "class id=999;");
         },
         -1, false, "(DbLoad) Class does not exist: Cannot resolve saved class by ID #999"},
        {"text with a pointer to nothing", true,
         [](const std::string& d) {
             const std::size_t at = d.find("mNext = ") + 8;
             return d.substr(0, at) + "999:1" + d.substr(d.find("\r\n", at));
         },
         -1, true, "(XferLoad) Lookup failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const std::string data = c.damage(Save(c.text));
        scene.graph.nodes.clear();
        ASSERT_EQ(MadeObjectsLeft(), 0u);

        GPersistLoader loader;
        Messages messages;
        const LoadResult r = Load(data, loader, &messages);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.header);
        EXPECT_EQ(r.maps, c.maps);
        if (c.message != nullptr) {
            EXPECT_TRUE(messages.Has(c.message))
                << (messages.messages.empty() ? "no message" : messages.messages[0]);
        }
        if (c.error == -1) {
            EXPECT_FALSE(r.maps && r.objects && messages.messages.empty());
            EXPECT_GT(loader.ReleaseMade(), 0);
        }
        EXPECT_TRUE(loader.GetCreated().empty());
        EXPECT_EQ(MadeObjectsLeft(), 0u);
        // Nothing the load made is handed out any more.
        EXPECT_EQ(loader.Resolve(PNode::sRuntimeClass.m_ClassId, 1), nullptr);
    }
}

// What an object the load did not make took stays its own, with whatever it links to; the
// rest of the load's objects go.
TEST(PersistGraph, AFailedLoadLeavesWhatACoreObjectTook) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        PKeeper keeper;
        Scene scene;
        keeper.mKept = new PShared;
        keeper.mKept->mLabel = "kept";
        const std::string data = Save(text);
        delete keeper.mKept;
        keeper.mKept = nullptr;
        scene.graph.nodes.clear();
        ASSERT_EQ(MadeObjectsLeft(), 0u);
        GPersistLoader loader;
        const LoadResult r = Load(data, loader);
        ASSERT_TRUE(r.error == -1 && r.maps && r.objects);
        ASSERT_NE(keeper.mKept, nullptr);
        EXPECT_GT(loader.ReleaseMade(), 0);
        EXPECT_EQ(PNode::sRuntimeClass.GetInstanceCount(), 0u);
        EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 0u);
        ASSERT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 1u);
        EXPECT_EQ(keeper.mKept->mLabel, "kept");
        ASSERT_EQ(loader.GetCreated().size(), 1u);
        EXPECT_EQ(loader.GetCreated()[0].first, keeper.mKept);
        // Still held, it stays through a second release; once its holder lets go, the release of
        // everything made frees it.
        EXPECT_EQ(loader.ReleaseMade(), 0);
        keeper.mKept = nullptr;
        EXPECT_EQ(loader.ReleaseAllMade(), 1);
        EXPECT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 0u);
    }
}

// A shared object whose holder no saved object refers to (an owner that leaves its member out
// of the save, as an owner's older version does) goes with its holder once the load has read
// everything: nothing would ever free them, and every later save would carry them into every
// later load, one more of each per load. The shared objects that owners took stay theirs.
TEST(PersistGraph, AHolderNoLoadedObjectRefersToGoesWithItsObject) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        Scene scene(4);
        scene.core.mCounter = 42;
        std::string data;
        {
            SRepRef<PShared> unowned(new PShared);
            unowned->mLabel = "nobody's";
            data = Save(text);
        }
        scene.graph.nodes.clear();
        scene.core.mCounter = 0;
        ASSERT_EQ(MadeObjectsLeft(), 0u);
        GPersistLoader loader;
        Messages messages;
        const LoadResult r = Load(data, loader, &messages);
        ASSERT_TRUE(r.error == -1 && r.maps && r.objects)
            << (messages.messages.empty() ? "" : messages.messages[0]);
        CheckLoaded(loader, 4, scene.core);
        // Nodes 0 and 1 share one object, node 3 holds another.
        EXPECT_EQ(SRepRttiBase::sRuntimeClass.GetInstanceCount(), 2u);
        ASSERT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 2u);
        for (const auto& [object, record] : PShared::sRuntimeClass.GetInstances())
            EXPECT_NE(static_cast<const PShared*>(object)->mLabel, "nobody's");
        DestroyCreated(loader);
        EXPECT_EQ(MadeObjectsLeft(), 0u);
    }
}

// What a core object took stays only while that object is there: a game given up after a
// failed load deletes its managers without freeing what they took from the load, and a release
// then frees it.
TEST(PersistGraph, WhatACoreObjectTookIsFreedOnceThatObjectIsGone) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        auto keeper = std::make_unique<PKeeper>();
        Scene scene;
        keeper->mKept = new PShared;
        const std::string data = Save(text);
        delete keeper->mKept;
        keeper->mKept = nullptr;
        scene.graph.nodes.clear();
        ASSERT_EQ(MadeObjectsLeft(), 0u);
        GPersistLoader loader;
        const LoadResult r = Load(data, loader);
        ASSERT_TRUE(r.error == -1 && r.maps && r.objects);
        ASSERT_NE(keeper->mKept, nullptr);
        EXPECT_GT(loader.ReleaseMade(), 0);
        ASSERT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 1u);
        keeper.reset();
        EXPECT_EQ(loader.ReleaseMade(), 1);
        EXPECT_EQ(PShared::sRuntimeClass.GetInstanceCount(), 0u);
        EXPECT_TRUE(loader.GetCreated().empty());
    }
}

} // namespace

namespace {

// A generator, not a test: writes the fuzz seeds of the persistence targets into the directory
// TQ5_WRITE_PERSIST_SEEDS names (fuzz/seeds). Run on purpose only:
//   TQ5_WRITE_PERSIST_SEEDS=fuzz/seeds test_storage --gtest_also_run_disabled_tests
//       --gtest_filter=PersistGraph.DISABLED_WriteFuzzSeeds
TEST(PersistGraph, DISABLED_WriteFuzzSeeds) {
    const char* dir = std::getenv("TQ5_WRITE_PERSIST_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "set TQ5_WRITE_PERSIST_SEEDS to fuzz/seeds to regenerate";
    PCore core;
    PGhost ghost;
    Graph graph;
    Build(graph, 4, &core, &ghost);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write("persist_graph/graph.bin", Save(false));
    write("persist_graph/graph.txt", Save(true));
    write("persist_binary/graph.bin", Save(false));
    write("persist_text/graph.txt", Save(true));
}

} // namespace
