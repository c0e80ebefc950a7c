// The index: the order cases are tried in, group actions, default verbs, verb iteration and
// the noun list.
#include "app/actions/action_data.h"
#include "app/actions/case_table.h"
#include "app/actions/noun_list.h"
#include "app/actions/noun_table.h"
#include "app/actions/nvc_index.h"
#include "app/actions/verb_table.h"
#include "engine/core/line_reader.h"
#include "tests/actions/action_test_host.h"
#include "tests/actions/vocab_ids.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

TEST(NvcIndex, CasesAreTriedByPriorityThenCaseId) {
    TestActionHost host;
    ActionData data;
    Load(data, "LAMP, OPEN, ALL, script = {all}\n"
               "LAMP, OPEN, LAMP_LIT, script = {lit}\n"
               "LAMP, OPEN, IN_INVENTORY, script = {inv}\n"
               "LAMP, OPEN, CRATE_OPEN, script = {crate}\n"
               "LAMP, OPEN, CLOSE_UP, script = {close}\n");
    NVCIndex index(&data);
    const NounNode* node = index.FindNode(N("LAMP"));
    ASSERT_NE(node, nullptr);
    std::vector<int> order;
    for (const CaseNode* c = node->FindVerb(V("OPEN"))->mpCaseList; c != nullptr; c = c->mpNext)
        order.push_back(c->mCase);
    // CRATE_OPEN sorts before LAMP_LIT, so it has the lower id of the two at priority 10.
    EXPECT_EQ(order, (std::vector<int>{C("CLOSE_UP"), C("IN_INVENTORY"), C("CRATE_OPEN"),
                                       C("LAMP_LIT"), C("ALL")}));
    // The first case that holds is taken.
    NounObject lamp(N("LAMP"), "lamp", 0);
    lamp.SetNounNode(index.FindNode(N("LAMP")));
    host.holds = [](int, int, int c) { return c == C("LAMP_LIT") || c == C("ALL"); };
    NVCAction action;
    ASSERT_TRUE(lamp.FindCase(V("OPEN"), action));
    EXPECT_EQ(action.mCase, C("LAMP_LIT"));
    EXPECT_EQ(action.mBody.action, "lit");
    host.holds = [](int, int, int) { return false; };
    EXPECT_FALSE(lamp.FindCase(V("OPEN"), action));
    EXPECT_TRUE(lamp.FindGivenCase(V("OPEN"), C("CRATE_OPEN"), action));
    EXPECT_EQ(action.mBody.action, "crate");
}

TEST(NvcIndex, GroupActionsHoldForMembersAndNameTheGroup) {
    TestActionHost host;
    ActionData data;
    NVCActionBody generated;
    generated.isDefault = true;
    data.AddAction(N("DOORS"), V("INSPECT"), C("ALL"), generated, false);
    data.AddAction(N("FRONT_DOOR"), V("OPEN"), C("ALL"), generated, false);
    Load(data, "DOORS, OPEN, ALL, script = {group}\n"
               "DOORS, CLOSE, ALL, script = {shut}\n"
               "BACK_DOOR, CLOSE, ALL, script = {own}\n");
    NVCIndex index(&data);
    NVCAction action;
    for (const char* door : {"FRONT_DOOR", "BACK_DOOR", "CELLAR_DOOR"}) {
        SCOPED_TRACE(door);
        NounObject object(N(door), door, 0);
        object.SetNounNode(index.FindNode(N(door)));
        ASSERT_TRUE(object.FindCase(V("OPEN"), action));
        // The front door's generated action gave way to the group's body.
        if (N(door) != N("FRONT_DOOR")) {
            EXPECT_EQ(action.mNoun, N("DOORS"));
        }
        EXPECT_EQ(action.mBody.action, "group");
        // A generated INSPECT of the group is not the members' own.
        EXPECT_FALSE(object.FindCase(V("INSPECT"), action));
    }
    // The member's own action came later than the group's for the same three ids: the
    // first one added stays.
    NounObject back(N("BACK_DOOR"), "back", 0);
    back.SetNounNode(index.FindNode(N("BACK_DOOR")));
    ASSERT_TRUE(back.FindCase(V("CLOSE"), action));
    EXPECT_EQ(action.mBody.action, "shut");
}

TEST(NvcIndex, DefaultVerbsAndVerbIteration) {
    TestActionHost host;
    ActionData data;
    Load(data, "CRATE, OPEN, ALL\n"
               "LAMP, OPEN, ALL\nLAMP, PUSH, ALL\nLAMP, T_WEATHER, ALL\n");
    NVCIndex index(&data);
    NounList list;
    list.AddNounWithDefaultVerb(N("CRATE"), "crate", V("PUSH"));
    list.AddNoun(N("CRATE"), "crate2");
    list.AddNoun(N("LAMP"), "lamp");
    list.AddNoun(N("WINDOW"), "window");
    for (list.Rewind(); list.GetNoun() != 0; list.Next())
        list.SetCurrentNounNode(index.FindNode(list.GetNoun()));
    EXPECT_EQ(list.FindObjectByName("CRATE")->GetDefaultVerb(), V("PUSH"));  // given stays
    EXPECT_EQ(list.FindObjectByName("crate2")->GetDefaultVerb(), V("OPEN")); // one verb
    EXPECT_EQ(list.FindObjectByName("lamp")->GetDefaultVerb(), 0);           // two or more
    NounObject* window = list.FindObjectByName("Window");
    EXPECT_EQ(window->GetDefaultVerb(), V("INSPECT")); // no actions
    host.inspecting = "WINDOW";
    EXPECT_EQ(window->GetDefaultVerb(), V("INSPECT_UNDO"));
    host.inspecting.clear();
    EXPECT_EQ(window->GetDefaultVerb(), V("INSPECT"));

    NounObject* lamp = list.FindObjectByName("lamp");
    lamp->ResetVerbIteration();
    std::vector<int> verbs;
    for (int v = lamp->NextVerb(); v != 0; v = lamp->NextVerb())
        verbs.push_back(v);
    std::vector<int> expected{V("OPEN"), V("PUSH"), V("T_WEATHER")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(verbs, expected);
    host.holds = [](int, int v, int) { return v != V("OPEN"); };
    lamp->ResetVerbIteration();
    std::vector<int> valid;
    NVCAction action;
    while (lamp->NextValidAction(action))
        valid.push_back(action.mVerb);
    expected.erase(std::find(expected.begin(), expected.end(), V("OPEN")));
    EXPECT_EQ(valid, expected);
    EXPECT_TRUE(lamp->HasValidVerb());
    EXPECT_FALSE(lamp->HasValidCase(V("OPEN")));
}

// Nouns arriving in no order, some again: the index keeps one node per noun in rising order and
// finds each of them, and no other.
TEST(NvcIndex, NounsInAnyOrderMakeOneRisingListThatFindsEach) {
    TestActionHost host;
    ActionData data;
    const std::vector<int> nouns = {40, 7, 300, 12, 7, 150, 1, 299, 41, 300, 2};
    for (const int noun : nouns)
        data.AddAction(noun, V("OPEN"), C("ALL"), NVCActionBody{}, false);
    NVCIndex index(&data);
    std::vector<int> listed;
    for (const NounNode* n = index.GetFirst(); n != nullptr; n = n->mpNext) {
        if (!listed.empty()) {
            EXPECT_LT(listed.back(), n->mNoun);
        }
        listed.push_back(n->mNoun);
        EXPECT_EQ(index.FindNode(n->mNoun), n);
    }
    for (const int noun : nouns)
        EXPECT_NE(std::find(listed.begin(), listed.end(), noun), listed.end()) << noun;
    for (int noun = 0; noun <= 301; ++noun)
        if (std::find(listed.begin(), listed.end(), noun) == listed.end()) {
            EXPECT_EQ(index.FindNode(noun), nullptr) << noun;
        }
}

// Nouns far apart: the vocabulary's, dynamic ones near it and far past it, and ids no file
// names (below zero): still one rising list, each found, and a noun between them not.
TEST(NvcIndex, NounsFarApartMakeOneRisingListThatFindsEach) {
    TestActionHost host;
    ActionData data;
    const int far = NounTable::kDynamicBase + 100000;
    const std::vector<int> nouns = {far, 64, 63, -3, 65535, 65536, 5, far + 1, 1400, -70000, 64};
    for (const int noun : nouns)
        data.AddAction(noun, V("OPEN"), C("ALL"), NVCActionBody{}, false);
    NVCIndex index(&data);
    std::vector<int> listed;
    for (const NounNode* n = index.GetFirst(); n != nullptr; n = n->mpNext) {
        listed.push_back(n->mNoun);
        EXPECT_EQ(index.FindNode(n->mNoun), n);
    }
    EXPECT_EQ(listed, (std::vector<int>{-70000, -3, 5, 63, 64, 1400, 65535, 65536, far, far + 1}));
    for (const int absent : {-4, 0, 6, 62, 65, 1399, 65534, 65537, far - 1, far + 2})
        EXPECT_EQ(index.FindNode(absent), nullptr) << absent;
}

TEST(NounListTest, GroupObjectsAndDynamicNouns) {
    NounList list;
    list.AddNoun(N("BUZZER_1"), "buzzer");
    EXPECT_EQ(list.GetCount(), 4u); // the noun and its three groups
    EXPECT_EQ(list.FindNounId("BUZZER"), N("BUZZER_1"));
    EXPECT_NE(list.GetObject(N("ALARMS")), nullptr);
    EXPECT_EQ(list.AddDynamicNoun("first"), 1363);
    EXPECT_EQ(list.AddDynamicNoun("second"), 1364);
    EXPECT_EQ(NounTable::GetName(1364), "#1");
    list.Rewind();
    for (std::size_t i = 0; i < 10; ++i)
        list.Next();
    EXPECT_EQ(list.GetNoun(), 0);
    EXPECT_EQ(list.GetName(), "");
}

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ5_NODES_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TQ5_NODES_CHECKED 1
#endif

// The index's nodes and the noun objects come from memory kept between stages rather than from
// the program's allocator; under the address checker a deleted one is still caught when used,
// and a new one made over its memory is not.
TEST(NvcIndex, ADeletedNounObjectIsCaughtByTheAddressCheckerAndANewOneIsNot) {
#if defined(TQ5_NODES_CHECKED)
    auto* gone = new NounObject(N("LAMP"), "lamp", 0);
    void* const at = gone;
    delete gone;
    EXPECT_TRUE(__asan_address_is_poisoned(at));
    EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(at) + sizeof(NounObject) - 1));
    auto* made = new NounObject(N("CRATE"), "crate", 0);
    EXPECT_FALSE(__asan_region_is_poisoned(made, sizeof(NounObject)));
    EXPECT_EQ(made->GetNoun(), N("CRATE"));
    delete made;
#else
    GTEST_SKIP() << "no address checker in this build";
#endif
}

// A stage let go by its owner at the program's exit tears its index down after the thread's and
// the statics' destructors have run: the teardown still finds what it works with. (Under the
// address checker a teardown list freed with the thread ended the program with an error.)
TEST(NvcIndexDeathTest, AnIndexTornDownAtTheProgramsExitEndsItCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            new TestActionHost; // the vocabulary, for the whole of the run
            static ActionData* data = new ActionData;
            Load(*data, "LAMP, OPEN, ALL, script = {all}\n"
                        "CRATE, OPEN, ALL, script = {crate}\n");
            // Torn down once before, as every stage but the first is.
            delete new NVCIndex(data);
            static NVCIndex* index = new NVCIndex(data);
            std::atexit([] { delete index; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
