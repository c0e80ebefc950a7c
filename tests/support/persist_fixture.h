/*
 * Objects enter their class's instance list when constructed and leave it when destroyed, and
 * these process-wide lists tie the helpers together. Build links nodes into a graph, Save writes
 * the registered objects without being given a graph, and Load reads an image back through the
 * caller's loader. DestroyCreated then frees what that loader made, using the lists to tell which
 * objects still live. Objects left over from an earlier step therefore stay visible to the next
 * save.
 */
#pragma once
// A small registered object graph for the persistence tests, fuzz targets and benchmarks:
// nodes holding an embedded leaf (containment), cross pointers, a pointer to a core object
// and to a ghost, and shared objects through smart references. Header only, so every
// program that includes it registers the same classes.

#include "engine/core/runtime_class.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/member_persist.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/persist_header.h"
#include "engine/storage/rep_ref.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/text_persist.h"

#include <memory>
#include <string>
#include <vector>

namespace persist_fixture {

// The low byte 0x54 is 'T', so the letters read in order when the value is stored little-endian.
inline constexpr uint32_t kProductId = 0x21355154; // "TQ5!"

} // namespace persist_fixture

class PLeaf {
    G_DECLARE_RUNTIME_CLASS()
    PLeaf() { sRuntimeClass.AddInstance(this); }
    ~PLeaf() { sRuntimeClass.RemoveInstance(this); }
    // An implicit copy would not be registered, yet its destructor would still try to remove it.
    PLeaf(const PLeaf&) = delete;
    PLeaf& operator=(const PLeaf&) = delete;
    static bool PersistMembers(void* o, GPersistState& s, int) {
        return PersistInt(s, "mValue", static_cast<PLeaf*>(o)->mValue, 0);
    }
    int mValue = 0;
};

class PShared {
    G_DECLARE_RUNTIME_CLASS()
    PShared() { sRuntimeClass.AddInstance(this); }
    virtual ~PShared() { sRuntimeClass.RemoveInstance(this); }
    PShared(const PShared&) = delete;
    PShared& operator=(const PShared&) = delete;
    static bool PersistMembers(void* o, GPersistState& s, int) {
        return PersistString(s, "mLabel", static_cast<PShared*>(o)->mLabel, "");
    }
    std::string mLabel;
};

// Exists in every run; found by its serial on loading, never created.
class PCore {
    G_DECLARE_RUNTIME_CLASS()
    PCore() { sRuntimeClass.AddInstance(this)->mKind = kInstanceCore; }
    ~PCore() { sRuntimeClass.RemoveInstance(this); }
    PCore(const PCore&) = delete;
    PCore& operator=(const PCore&) = delete;
    static bool PersistMembers(void* o, GPersistState& s, int) {
        return PersistInt(s, "mCounter", static_cast<PCore*>(o)->mCounter, 0);
    }
    int mCounter = 0;
};

// Never saved; pointers to it load as null.
class PGhost {
    G_DECLARE_RUNTIME_CLASS()
    PGhost() { sRuntimeClass.AddInstance(this)->mKind = kInstanceGhost; }
    ~PGhost() { sRuntimeClass.RemoveInstance(this); }
    PGhost(const PGhost&) = delete;
    PGhost& operator=(const PGhost&) = delete;
};

// One node registers two objects: mLeaf first, as members are built before the constructor body
// runs, then the node. Destruction removes them in the opposite order.
class PNode {
    G_DECLARE_RUNTIME_CLASS()
    PNode() { sRuntimeClass.AddInstance(this); }
    virtual ~PNode() { sRuntimeClass.RemoveInstance(this); }
    PNode(const PNode&) = delete;
    PNode& operator=(const PNode&) = delete;
    // mLeaf is not named here, because it is registered as a PLeaf of its own and its value goes
    // through PLeaf::PersistMembers.
    static bool PersistMembers(void* o, GPersistState& s, int) {
        auto* n = static_cast<PNode*>(o);
        bool ok = PersistInt(s, "mValue", n->mValue, 0);
        // The call stands left of `&& ok` so that it runs even after an earlier failure. The other
        // way round, short-circuiting would skip the remaining members.
        ok = PersistPointer(s, "mNext", n->mNext) && ok;
        ok = PersistPointer(s, "mLeafRef", n->mLeafRef) && ok;
        ok = PersistPointer(s, "mCore", n->mCore) && ok;
        ok = PersistPointer(s, "mGhost", n->mGhost) && ok;
        ok = n->mShared.Persist(s, "mShared") && ok;
        return ok;
    }
    int mValue = 0;
    PLeaf mLeaf;
    // The raw pointers own nothing. mLeafRef may point inside another node, so it is valid only as
    // long as that node lives.
    PNode* mNext = nullptr;
    PLeaf* mLeafRef = nullptr;
    PCore* mCore = nullptr;
    PGhost* mGhost = nullptr;
    SRepRef<PShared> mShared;
};

namespace persist_fixture {
inline void* CreateLeaf() {
    return new PLeaf;
}
inline void* CreateShared() {
    return new PShared;
}
inline void* CreateNode() {
    return new PNode;
}
} // namespace persist_fixture

// These definitions come after the classes and creation functions because they need complete types
// for sizeof. `inline` gives all including sources one shared class object.
inline GRuntimeClass PLeaf::sRuntimeClass("PLeaf", 1, sizeof(PLeaf), 500,
                                          &persist_fixture::CreateLeaf, &PLeaf::PersistMembers,
                                          nullptr, 0, nullptr, &DeleteInstance<PLeaf>);
inline GRuntimeClass PShared::sRuntimeClass("PShared", 1, sizeof(PShared), 500,
                                            &persist_fixture::CreateShared,
                                            &PShared::PersistMembers, nullptr, 0, nullptr,
                                            &DeleteInstance<PShared>);
// No creation or deletion function is given, so the program itself must make and destroy the core
// object.
inline GRuntimeClass PCore::sRuntimeClass("PCore", 1, sizeof(PCore), 40, nullptr,
                                          &PCore::PersistMembers, nullptr, 0, nullptr);
inline GRuntimeClass PGhost::sRuntimeClass("PGhost", 1, sizeof(PGhost), 500, nullptr, nullptr,
                                           nullptr, 0, nullptr);
inline GRuntimeClass PNode::sRuntimeClass("PNode", 1, sizeof(PNode), 500,
                                          &persist_fixture::CreateNode, &PNode::PersistMembers,
                                          nullptr, 0, nullptr, &DeleteInstance<PNode>);

namespace persist_fixture {

// Nodes in a ring; every third shares a smart reference with the next.
struct Graph {
    // Held by pointer so that growth of the vector does not move nodes, whose addresses are
    // registered and linked to.
    std::vector<std::unique_ptr<PNode>> nodes;
};

// Needs two passes, as links lead forward to nodes that must exist first. With count 4, node 3
// gets node 0 as mNext and node 1's leaf as mLeafRef; with count 1, both lead back to the node
// itself. A count of 0 just empties the graph. `core` and `ghost` stay the caller's and may be
// null.
inline void Build(Graph& g, int count, PCore* core, PGhost* ghost) {
    g.nodes.clear();
    for (int i = 0; i < count; ++i) {
        auto node = std::make_unique<PNode>();
        node->mValue = i * 7 + 1;
        node->mLeaf.mValue = i;
        node->mCore = core;
        node->mGhost = ghost;
        g.nodes.push_back(std::move(node));
    }
    for (int i = 0; i < count; ++i) {
        PNode* n = g.nodes[static_cast<std::size_t>(i)].get();
        n->mNext = g.nodes[static_cast<std::size_t>((i + 1) % count)].get();
        n->mLeafRef = &g.nodes[static_cast<std::size_t>((i + 2) % count)]->mLeaf;
        // With count 7, nodes 0 and 1 share "shared 0", nodes 3 and 4 share "shared 3", and node 6
        // holds "shared 6" alone. Nodes 2 and 5 have none.
        if (i % 3 == 0) {
            auto* shared = new PShared;
            shared->mLabel = "shared " + std::to_string(i);
            n->mShared = shared;
            if (i + 1 < count)
                g.nodes[static_cast<std::size_t>(i + 1)]->mShared = n->mShared;
        }
    }
}

inline std::string Save(bool text, GPersistEngine* engine = nullptr) {
    GStringOutputStream out;
    GPersistSaver saver(engine);
    GPersistHeader header(kProductId, 0x10000, 1, "Copyright test");
    std::unique_ptr<GPersistState> state;
    if (text)
        state = std::make_unique<GTextPersistWriter>(&saver, out);
    else
        state = std::make_unique<GBinaryPersistWriter>(&saver, out);
    saver.BuildMaps(*state);
    saver.WriteHeader(*state, header);
    saver.WriteObjects(*state);
    if (text) {
        static_cast<GTextPersistWriter&>(*state).Flush();
    } else {
        // The size is known only once the objects are written, so the binary header goes out first
        // and is rewritten with it.
        const auto size = static_cast<uint32_t>(out.GetData().size());
        saver.RewriteHeader(*state, header, size, 0);
    }
    // The writer works on `out`, so it goes before the data is taken.
    state.reset();
    return out.TakeData();
}

// Deletes what a load created, owners first, each object only while it is still
// registered (a smart reference may already have taken its shared object with it).
inline void DestroyCreated(const GPersistLoader& loader) {
    const auto& created = loader.GetCreated();
    // Deleting a node also destroys its embedded leaf and drops its shared reference, so later
    // entries in `created` may be dead. FindInstance is asked about the address before anything is
    // deleted through it.
    for (const auto& [object, cls] : created)
        if (cls == G_RUNTIME_CLASS(PNode) && cls->FindInstance(object) != nullptr)
            delete static_cast<PNode*>(object);
    for (const auto& [object, cls] : created) {
        if (cls->FindInstance(object) == nullptr)
            continue;
        if (cls == G_RUNTIME_CLASS(PLeaf))
            delete static_cast<PLeaf*>(object);
        else if (cls == G_RUNTIME_CLASS(PShared))
            delete static_cast<PShared*>(object);
    }
    for (const auto& [object, cls] : created)
        if (cls == G_RUNTIME_CLASS(SRepRttiBase) && cls->FindInstance(object) != nullptr)
            delete static_cast<SRepRttiBase*>(object);
}

// The warnings a save or load reports, in order.
class Reports : public GPersistProgress {
public:
    void OnProgress(float) override {}
    void OnMessage(const char* text) override { all += std::string(text) + "\n"; }
    std::string all;
};

// The flags show how far a load got: if ReadMaps throws, `header` keeps its result while `maps`
// and `objects` stay false.
struct LoadResult {
    bool header = false;
    bool maps = false;
    bool objects = false;
    int error = -1; // the GPersistState::X thrown, -1 for none
};

// Reads header, maps and objects from `data` (binary when its save id says so).
inline LoadResult Load(const std::string& data, GPersistLoader& loader,
                       GPersistProgress* progress = nullptr) {
    LoadResult result;
    GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
    try {
        std::unique_ptr<GPersistState> state;
        // The size test comes first because compare throws std::out_of_range when the start lies
        // past the end. Data under 8 bytes goes to the text reader.
        const bool binary = data.size() >= 8 && data.compare(4, 4, "Save") == 0;
        if (binary)
            state = std::make_unique<GBinaryPersistReader>(&loader, in);
        else
            state = std::make_unique<GTextPersistReader>(&loader, in);
        state->SetProgress(progress);
        GPersistHeader header(0, 0, 0, "");
        header.Persist(*state, true);
        // A foreign product id only clears this flag; reading goes on. Likewise, a false result
        // from ReadMaps does not stop ReadObjects.
        result.header = header.mProductId == kProductId;
        result.maps = loader.ReadMaps(*state);
        result.objects = loader.ReadObjects(*state);
    } catch (GPersistState::X x) {
        // Objects made before the throw are not deleted here; DestroyCreated with the same loader
        // does that.
        result.error = x;
    }
    return result;
}

} // namespace persist_fixture
