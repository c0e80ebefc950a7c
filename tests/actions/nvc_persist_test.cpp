// The stage's action data, noun list and index in whole-graph saves, text and binary: the
// same answers after a load, and chains that a crafted save bends into a cycle or a repeated
// key are refused and cut.
#include "app/actions/action_data.h"
#include "app/actions/case_table.h"
#include "app/actions/game_vocabulary.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "app/world/story/flag_mgr.h"
#include "engine/core/line_reader.h"
#include "engine/storage/name_tables.h"
#include "tests/actions/action_test_host.h"
#include "tests/actions/vocab_ids.h"
#include "tests/support/noun_graph_cleanup.h"
#include "tests/support/persist_fixture.h"
#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Vocabulary {
    Vocabulary() { InstallGameVocabulary(); }
    ~Vocabulary() { InstallGameNameTables(nullptr); }
};

const char* const kStage = "LAMP, OPEN, ALL, target = lamp_spot, script = {Open(1);}\n"
                           "LAMP, OPEN, LAMP_LIT, approach = turnTo, script = {Lit();}\n"
                           "LAMP, PUSH, CLOSE_UP, talkTo = MAID\n"
                           "DOORS, OPEN, DOOR_LOCKED, script = {Locked();}\n"
                           "CRATE, READ, ALL\n"
                           "[LOGIC]\n"
                           "LAMP_LIT = {IsGameFlagSet(2)}\n";

// What the stage's objects found for every noun and verb.
std::string Answers(NounList& list) {
    std::string out;
    for (list.Rewind(); list.GetNoun() != 0; list.Next()) {
        NounObject* o = list.GetObject(list.GetNoun());
        out += NounTable::GetName(o->GetNoun()) + " " + std::to_string(o->GetDefaultVerb()) + ":";
        for (const char* verb : {"OPEN", "PUSH", "READ"}) {
            NVCAction a;
            if (o->FindCase(V(verb), a))
                out += " " + CaseTable::GetName(a.mCase) + "/" + NounTable::GetName(a.mNoun) + "/" +
                       a.mBody.action + "/" + a.mBody.egoTarget + "/" +
                       std::to_string(a.mBody.egoApproach) + "/" + std::to_string(a.mBody.talker);
        }
        out += "\n";
    }
    return out;
}

template <class T> T* Created(const GPersistLoader& loader) {
    for (const auto& [object, cls] : loader.GetCreated())
        if (cls == G_RUNTIME_CLASS(T))
            return static_cast<T*>(object);
    return nullptr;
}

TEST(NvcPersist, TheStageAnswersTheSameAfterALoad) {
    Vocabulary vocabulary;
    TestActionHost host;
    host.holds = [](int, int, int c) { return c != C("LAMP_LIT") && c != C("CLOSE_UP"); };
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::string before;
        std::string data;
        {
            auto actions = std::make_unique<ActionData>();
            TextLineSource lines(kStage);
            actions->LoadLines(lines, "stage.nvc");
            auto index = std::make_unique<NVCIndex>(actions.get());
            auto list = std::make_unique<NounList>();
            for (const char* n : {"LAMP", "FRONT_DOOR", "CRATE", "WINDOW"})
                list->AddNoun(N(n), n);
            list->AddDynamicNoun("spare");
            for (list->Rewind(); list->GetNoun() != 0; list->Next())
                list->SetCurrentNounNode(index->FindNode(list->GetNoun()));
            before = Answers(*list);
            EXPECT_NE(before.find("DOOR_LOCKED/DOORS/Locked();"), std::string::npos) << before;
            EXPECT_NE(before.find("ALL/LAMP/Open(1);/lamp_spot/1/0"), std::string::npos);
            data = persist_fixture::Save(text);
        }
        GPersistLoader loader;
        const persist_fixture::LoadResult result = persist_fixture::Load(data, loader);
        EXPECT_TRUE(result.maps && result.objects) << result.error;
        std::unique_ptr<ActionData> actions(Created<ActionData>(loader));
        std::unique_ptr<NVCIndex> index(Created<NVCIndex>(loader));
        std::unique_ptr<NounList> list(Created<NounList>(loader));
        ASSERT_TRUE(actions && index && list);
        EXPECT_TRUE(index->CheckLoaded());
        EXPECT_EQ(Answers(*list), before);
        EXPECT_EQ(actions->GetCount(), 5u);
        ASSERT_EQ(actions->GetCases().size(), 1u);
        EXPECT_EQ(actions->GetCases()[0].evalString, "IsGameFlagSet(2)");
        EXPECT_EQ(list->AddDynamicNoun("next"), 1364);
    }
}

// The approach words keep their types by the types' names, and a stage loaded from a save reads
// its next lines with the saved words. A version 1 save held the types' numbers and still loads.
TEST(NvcPersist, ApproachTypesTravelByNameAndAVersionOneSaveStillLoads) {
    Vocabulary vocabulary;
    TestActionHost host;
    std::string saved;
    {
        ActionData actions;
        TextLineSource lines(kStage);
        actions.LoadLines(lines, "stage.nvc");
        saved = persist_fixture::Save(true);
    }
    const std::size_t at = saved.find("[Class:ActionData]");
    ASSERT_NE(at, std::string::npos);
    const std::size_t version = saved.find("@ Version = 2", at);
    ASSERT_NE(version, std::string::npos) << saved.substr(at, 200);
    // The map is in word order: "turnTo" is the sixth word.
    ASSERT_NE(saved.find("5-key = turnTo\r\n"), std::string::npos);
    ASSERT_NE(saved.find("5-value = TurnTo\r\n"), std::string::npos);

    // The approach the loaded stage gives "turnTo" in a line read after the load.
    const auto approachAfterLoad = [](const std::string& data) {
        GPersistLoader loader;
        const persist_fixture::LoadResult result = persist_fixture::Load(data, loader);
        EXPECT_TRUE(result.maps && result.objects) << result.error;
        std::unique_ptr<ActionData> actions(Created<ActionData>(loader));
        if (actions == nullptr)
            return -1;
        TextLineSource more("CRATE, PUSH, ALL, approach = turnTo, script = {Push();}\n");
        actions->LoadLines(more, "more.nvc");
        for (const NVCAction& a : actions->GetActions())
            if (a.mNoun == N("CRATE") && a.mVerb == V("PUSH"))
                return a.mBody.egoApproach;
        return -1;
    };
    EXPECT_EQ(approachAfterLoad(saved), 6);
    std::string bent = saved;
    bent.replace(bent.find("5-value = TurnTo"), 16, "5-value = WalkNear");
    EXPECT_EQ(approachAfterLoad(bent), 3) << "the saved name is what the word means";

    std::string older = saved;
    older.replace(version, 13, "@ Version = 1");
    const std::array<const char*, 9> types = {"NoApproach", "WalkTo",        "WalkToAnim",
                                              "WalkNear",   "WalkNearModel", "WalkToRegion",
                                              "TurnTo",     "TurnToModel",   "WalkToSee"};
    for (std::size_t type = 0; type < types.size(); ++type)
        for (std::size_t word = 0; word < 9; ++word) {
            const std::string name = std::to_string(word) + "-value = " + types[type] + "\r\n";
            const std::size_t found = older.find(name);
            if (found != std::string::npos)
                older.replace(found, name.size(),
                              std::to_string(word) +
                                  "-value = " + std::to_string(word == 5 ? 3 : type) + "\r\n");
        }
    EXPECT_EQ(older.find("-value = TurnTo"), std::string::npos);
    EXPECT_EQ(approachAfterLoad(older), 3) << "a version 1 save's numbers are read";
}

// How a crafted save bends the stage's index.
enum class Bend { kNounCycle, kCaseCycle, kKeyTwice, kSharedVerbs };

// The links of the stage's index that a crafted save bends.
struct IndexLinks {
    explicit IndexLinks(const NVCIndex& index)
        : first(index.GetFirst()), last(first),
          open(index.FindNode(N("LAMP"))->FindVerb(V("OPEN"))),
          doorsOpen(index.FindNode(N("DOORS"))->mpVerbList) { // its only verb
        while (last->mpNext != nullptr)
            last = last->mpNext;
    }
    void Apply(Bend bend) {
        switch (bend) {
        case Bend::kNounCycle:
            last->mpNext = first;
            break;
        case Bend::kCaseCycle:
            open->mpCaseList->mpNext->mpNext = open->mpCaseList;
            break;
        case Bend::kKeyTwice:
            first->mpNext->mNoun = first->mNoun;
            break;
        case Bend::kSharedVerbs: // LAMP's verbs reached from DOORS's too
            doorsOpen->mpNext = open;
            break;
        }
    }
    // Puts the links back (a repeated key is left: nothing walks along it).
    void Straighten() {
        last->mpNext = nullptr;
        open->mpCaseList->mpNext->mpNext = nullptr;
        doorsOpen->mpNext = nullptr;
    }
    NounNode* first;
    NounNode* last;
    VerbNode* open;
    VerbNode* doorsOpen;
};

// The whole graph saved with the stage's index bent; the index is put back before it goes.
std::string SaveBent(ActionData& actions, Bend bend) {
    NVCIndex index(&actions);
    IndexLinks links(index);
    links.Apply(bend);
    std::string data = persist_fixture::Save(true);
    links.Straighten();
    return data;
}

// The load itself judges the index once every node is read: it cuts the bent chain and
// reports it, so nothing is left for a later check and every walk ends.
TEST(NvcPersist, ACycleOrARepeatedKeyInASavedIndexIsRefused) {
    Vocabulary vocabulary;
    TestActionHost host;
    ActionData actions;
    TextLineSource lines(kStage);
    actions.LoadLines(lines, "stage.nvc");
    for (Bend bend : {Bend::kNounCycle, Bend::kCaseCycle, Bend::kKeyTwice}) {
        SCOPED_TRACE(static_cast<int>(bend));
        const std::string data = SaveBent(actions, bend);
        GPersistLoader loader;
        persist_fixture::Reports messages;
        persist_fixture::Load(data, loader, &messages);
        std::unique_ptr<NVCIndex> index(Created<NVCIndex>(loader));
        std::unique_ptr<ActionData> copy(Created<ActionData>(loader));
        ASSERT_TRUE(index);
        EXPECT_NE(messages.all.find("NVCIndex: a chain of nodes that loops"), std::string::npos)
            << messages.all;
        EXPECT_TRUE(index->CheckLoaded()); // the load left it sound
        int nodes = 0;
        for (NounNode* n = index->GetFirst(); n != nullptr; n = n->mpNext)
            ++nodes;
        EXPECT_GE(nodes, 1);
        EXPECT_EQ(index->FindNode(N("WINDOW")), nullptr);
    }
}

// A stage's teardown deletes its index as it finds it: bent and unchecked (a load given up
// part-way never judges what it read), or loaded and cut, with the cut nodes kept aside.
// Chains bent into cycles, and a verb chain that two nouns share, still lose each node once.
TEST(NvcPersist, ABentIndexCheckedOrNotDeletesEachNodeOnce) {
    Vocabulary vocabulary;
    TestActionHost host;
    ActionData actions;
    TextLineSource lines(kStage);
    actions.LoadLines(lines, "stage.nvc");
    const auto nodes = [] {
        return std::array<std::size_t, 3>{G_RUNTIME_CLASS(NounNode)->GetInstanceCount(),
                                          G_RUNTIME_CLASS(VerbNode)->GetInstanceCount(),
                                          G_RUNTIME_CLASS(CaseNode)->GetInstanceCount()};
    };
    const auto before = nodes();
    for (Bend bend : {Bend::kNounCycle, Bend::kCaseCycle, Bend::kKeyTwice, Bend::kSharedVerbs}) {
        SCOPED_TRACE(static_cast<int>(bend));
        const std::string data = SaveBent(actions, bend);
        ASSERT_EQ(nodes(), before);
        {
            NVCIndex bent(&actions);
            IndexLinks(bent).Apply(bend);
        }
        EXPECT_EQ(nodes(), before) << "the unchecked index";
        {
            GPersistLoader loader;
            persist_fixture::Load(data, loader);
            std::unique_ptr<NVCIndex> index(Created<NVCIndex>(loader));
            std::unique_ptr<ActionData> copy(Created<ActionData>(loader));
            ASSERT_TRUE(index);
            EXPECT_GT(nodes()[2], before[2]);
        }
        EXPECT_EQ(nodes(), before);
    }
}

// A crafted save may give a noun object a node no index holds, with a verb chain that loops:
// nothing checks such a chain, so the load takes the node away from the object (reported), and
// the noun answers nothing instead of hanging the first walk of its verbs.
TEST(NvcPersist, ANounWhoseNodeNoIndexHoldsLosesItOnLoad) {
    Vocabulary vocabulary;
    TestActionHost host;
    ActionData actions;
    TextLineSource lines(kStage);
    actions.LoadLines(lines, "stage.nvc");
    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        std::string data;
        {
            NVCIndex index(&actions);
            NounNode orphan(N("CRATE"));
            VerbNode looped(N("CRATE"), V("READ"));
            looped.mpNext = &looped;
            orphan.mpVerbList = &looped;
            NounList list;
            list.AddNoun(N("LAMP"), "LAMP");
            list.AddNoun(N("CRATE"), "CRATE");
            list.SetNounNodeForNoun(N("LAMP"), index.FindNode(N("LAMP")));
            list.SetNounNodeForNoun(N("CRATE"), &orphan);
            data = persist_fixture::Save(text);
            looped.mpNext = nullptr;
            orphan.mpVerbList = nullptr;
        }
        GPersistLoader loader;
        persist_fixture::Reports messages;
        persist_fixture::Load(data, loader, &messages);
        NounList* list = Created<NounList>(loader);
        ASSERT_NE(list, nullptr);
        EXPECT_NE(messages.all.find("NounObject: a noun whose node no index holds"),
                  std::string::npos)
            << messages.all;
        ASSERT_NE(list->GetObject(N("CRATE")), nullptr);
        EXPECT_FALSE(list->GetObject(N("CRATE"))->HasActions());
        EXPECT_FALSE(list->GetObject(N("CRATE"))->HasValidVerb());
        ASSERT_NE(list->GetObject(N("LAMP")), nullptr);
        EXPECT_TRUE(list->GetObject(N("LAMP"))->HasActions());
        NVCAction action;
        EXPECT_TRUE(list->GetObject(N("LAMP"))->FindCase(V("OPEN"), action));
        DeleteLoadedNounGraph(loader);
        persist_fixture::DestroyCreated(loader);
    }
}

} // namespace

namespace {

// A text save of the flag manager cut to the first `rows` rows of each table and its first
// `places` places: every row is read the same way, and a seed of the whole tables made every
// fuzzing input read a hundred kilobytes.
std::string FewRows(const std::string& save, int rows, int places) {
    std::string out;
    int rowsLeft = -1; // rows still kept in the table being read; -1 outside a table
    bool dropping = false;
    const auto startsWith = [](std::string_view line, std::string_view prefix) {
        return line.substr(0, prefix.size()) == prefix;
    };
    const auto number = [](std::string_view text) { return std::atoi(std::string(text).c_str()); };
    for (std::size_t at = 0; at < save.size();) {
        std::size_t end = save.find("\r\n", at);
        end = end == std::string::npos ? save.size() : end + 2;
        const std::string_view line(save.data() + at, end - at);
        at = end;
        if (startsWith(line, "location-") && number(line.substr(9)) >= places) {
            // The place's instance header was already kept: it goes with the place.
            const std::string header = "[Instance:FlagMgr:0]\r\n";
            if (out.size() >= header.size() &&
                out.compare(out.size() - header.size(), header.size(), header) == 0)
                out.resize(out.size() - header.size());
            dropping = true;
        }
        if (dropping) {
            if (!startsWith(line, "[Instance") || save.compare(at, 9, "location-") == 0)
                continue;
            dropping = false;
        }
        if (startsWith(line, "count = ")) {
            rowsLeft = std::min(number(line.substr(8)), rows);
            out += "count = " + std::to_string(rowsLeft) + "\r\n";
            continue;
        }
        if (rowsLeft >= 0 && !line.empty() && line[0] >= '0' && line[0] <= '9') {
            if (rowsLeft > 0) {
                out += line;
                --rowsLeft;
            }
            continue;
        }
        rowsLeft = -1;
        if (startsWith(line, "locationCount = ")) {
            out += "locationCount = " + std::to_string(std::min(number(line.substr(16)), places)) +
                   "\r\n";
            continue;
        }
        out += line;
    }
    return out;
}

// The same cut made in the binary form by the game's own binary writer: a row past `rows` of
// any table and a place past `places` are written to no stream, and each count says what is
// left. The binary form holds no names, so the cut follows the names the writer is handed.
class FewRowsBinaryWriter : public GBinaryPersistWriter {
public:
    FewRowsBinaryWriter(int rows, int places)
        : GBinaryPersistWriter(nullptr, mStream), mRows(rows), mPlaces(places) {}
    std::string Take() { return std::move(mStream.bytes); }

    bool PersistString(const char* name, std::string& value, bool multiLine) override {
        AtTopLevel(name);
        return GBinaryPersistWriter::PersistString(name, value, multiLine);
    }
    void BeginGroup(const char* name) override {
        ++mGroups;
        GBinaryPersistWriter::BeginGroup(name);
    }
    void EndGroup() override {
        --mGroups;
        GBinaryPersistWriter::EndGroup();
    }
    void BeginMember(const char* name) override {
        if (mMembers++ == 0 && mGroups > 0 && name[0] >= '0' && name[0] <= '9' &&
            std::atoi(name) >= mRows)
            mStream.rowMuted = true;
        GBinaryPersistWriter::BeginMember(name);
    }
    void EndMember() override {
        if (--mMembers == 0)
            mStream.rowMuted = false;
        GBinaryPersistWriter::EndMember();
    }

protected:
    bool TransferBytes(const char* name, void* data, int size) override {
        AtTopLevel(name);
        const std::string_view key = name != nullptr ? name : "";
        int value = 0;
        if (size == sizeof value && mMembers == 0 &&
            ((key == "count" && mGroups > 0) || (key == "locationCount" && mGroups == 0))) {
            std::memcpy(&value, data, sizeof value);
            value = std::min(value, key == "count" ? mRows : mPlaces);
            return GBinaryPersistWriter::TransferBytes(name, &value, sizeof value);
        }
        return GBinaryPersistWriter::TransferBytes(name, data, size);
    }

private:
    // Appends what is written while nothing mutes it.
    struct Stream : GOutputStream {
        int32_t Write(const void* buffer, int32_t size, int32_t count) override {
            if (!rowMuted && !placeMuted)
                bytes.append(static_cast<const char*>(buffer),
                             static_cast<std::size_t>(size) * static_cast<std::size_t>(count));
            return count;
        }
        int32_t Seek(int32_t, int32_t) override { return 0; }
        int32_t Tell() override { return static_cast<int32_t>(bytes.size()); }
        std::string bytes;
        bool rowMuted = false;
        bool placeMuted = false;
    };

    // A value outside every group starts a place ("location-<n>", its group follows) or
    // ends the places.
    void AtTopLevel(const char* name) {
        if (mGroups > 0 || mMembers > 0 || name == nullptr)
            return;
        const std::string_view key(name);
        mStream.placeMuted = key.substr(0, 9) == "location-" && std::atoi(name + 9) >= mPlaces;
    }

    Stream mStream;
    int mRows;
    int mPlaces;
    int mGroups = 0;
    int mMembers = 0;
};

// A generator, not a test: writes the fuzz seeds into the directory TQ5_WRITE_VOCAB_SEEDS names
// (fuzz/seeds). Run on purpose only:
//   TQ5_WRITE_VOCAB_SEEDS=fuzz/seeds test_actions --gtest_also_run_disabled_tests
//       --gtest_filter=NvcPersist.DISABLED_WriteFuzzSeeds
TEST(NvcPersist, DISABLED_WriteFuzzSeeds) {
    const char* dir = std::getenv("TQ5_WRITE_VOCAB_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "set TQ5_WRITE_VOCAB_SEEDS to fuzz/seeds to regenerate";
    Vocabulary vocabulary;
    TestActionHost host;
    const auto write = [&](const std::string& name, char kind, const std::string& bytes) {
        std::FILE* f = std::fopen((std::string(dir) + "/flag_save/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fputc(kind, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    {
        ActionData actions;
        TextLineSource lines(kStage);
        actions.LoadLines(lines, "stage.nvc");
        NVCIndex index(&actions);
        NounList list;
        list.AddNoun(N("LAMP"), "lamp");
        list.SetNounNodeForNoun(N("LAMP"), index.FindNode(N("LAMP")));
        write("index.txt", 2, persist_fixture::Save(true));
        write("index.bin", 2, persist_fixture::Save(false));
    }
    FlagMgr flags;
    flags.SetGameFlagOn(3);
    flags.SetNounVerbCount(N("MAID"), V("TALK"), 2);
    const auto members = [](FlagMgr& f) {
        return [&f](GPersistState& s) { FlagMgr::PersistMembers(&f, s, 5); };
    };
    const std::string text = FewRows(PersistWrite(true, "FlagMgr", members(flags)), 20, 10);
    FewRowsBinaryWriter writer(20, 10);
    writer.BeginClass("FlagMgr");
    writer.BeginInstance(0);
    FlagMgr::PersistMembers(&flags, writer, 5);
    writer.EndInstance();
    writer.EndClass();
    const std::string binary = writer.Take();
    // Both seeds hold the same manager: each loaded and saved whole gives the same text.
    FlagMgr fromText;
    FlagMgr fromBinary;
    PersistRead(text, true, "FlagMgr", members(fromText));
    PersistRead(binary, false, "FlagMgr", members(fromBinary));
    EXPECT_EQ(PersistWrite(true, "FlagMgr", members(fromBinary)),
              PersistWrite(true, "FlagMgr", members(fromText)));
    write("flags.txt", 0, text);
    write("flags.bin", 1, binary);
}

} // namespace
