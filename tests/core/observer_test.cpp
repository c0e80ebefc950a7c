/*
 * Exercises the links between observers and subjects and the two-way links beneath them. A link
 * can be made from either end, and each partner holds its own entry, so counts, single unlinks and
 * destruction must leave both sides agreeing. The watcher keeps the subject pointers handed to it,
 * which lets the tests compare exact lists of notices.
 */
#include "engine/core/observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Watcher : public Observer {
public:
    void Update(Subject* subject) override { mUpdates.push_back(subject); }
    void OnSubjectLost(Subject* subject) override { mLost.push_back(subject); }
    std::vector<Subject*> mUpdates;
    std::vector<Subject*> mLost;
};

TEST(Observer, DestroyedSubjectIsLostOnceByEachObserver) {
    Watcher a, b;
    auto subject = std::make_unique<Subject>();
    Subject* raw = subject.get();
    subject->AddObserver(&a);
    b.AddSubject(raw);
    // Ignoring holds back change notices only: the loss is still expected in a.mLost below.
    a.IgnoreChanges(raw, true);
    // From here raw is an address to compare with and must not be dereferenced.
    subject.reset();
    EXPECT_EQ(a.mLost, std::vector<Subject*>{raw});
    EXPECT_EQ(b.mLost, std::vector<Subject*>{raw});
    EXPECT_TRUE(a.GetLinks().empty());
    EXPECT_TRUE(b.GetLinks().empty());
    EXPECT_FALSE(a.IsIgnoring(raw)); // a later object at that address is not ignored
}

TEST(Observer, IgnoredSubjectIsFilteredPerSubject) {
    Watcher w;
    Subject s1, s2;
    s1.AddObserver(&w);
    s2.AddObserver(&w);
    w.IgnoreChanges(&s1, true);
    s1.NotifyObservers();
    s2.NotifyObservers();
    EXPECT_EQ(w.mUpdates, std::vector<Subject*>{&s2});
}

TEST(Multilink, DoubleLinkAndSingleUnlink) {
    Multilink a, b;
    a.Link(&b);
    a.Link(&b);
    EXPECT_EQ(a.CountLinks(&b), 2);
    EXPECT_EQ(b.CountLinks(&a), 2);
    b.Unlink(&a);
    EXPECT_EQ(a.CountLinks(&b), 1);
    EXPECT_EQ(b.CountLinks(&a), 1);
    Multilink c;
    a.Unlink(&c); // not linked: nothing happens
    EXPECT_EQ(a.GetLinks().size(), 1u);
}

TEST(Multilink, SelfLinkAndDestructionLeaveNoDanglingPartner) {
    auto a = std::make_unique<Multilink>();
    Multilink b;
    // Both ends of this link lie in one object, so its destruction must cope with entries that
    // point back to itself.
    a->Link(a.get());
    a->Link(&b);
    a.reset();
    EXPECT_TRUE(b.GetLinks().empty());
}

TEST(Multilink, OneSidedLinksAreDroppedAfterALoad) {
    Multilink a, b, c;
    // As a hostile save could leave them: a second entry for b and one for c that
    // the partners do not have back.
    a.Link(&b);
    a.Link(&b);
    // DropLink removes b's entry alone, leaving two entries in a against one in b; the clean-up
    // must then keep exactly one.
    b.DropLink(&a);
    a.DropOneSidedLinks();
    EXPECT_EQ(a.CountLinks(&b), 1);
    a.Link(&c);
    c.DropLink(&a);
    a.DropOneSidedLinks();
    EXPECT_EQ(a.CountLinks(&c), 0);
    EXPECT_EQ(a.CountLinks(&b), 1);
}

TEST(Observer, ClassesAreRegisteredWithTheirBase) {
    Watcher w;
    EXPECT_NE(Observer::sRuntimeClass.FindInstance(static_cast<Observer*>(&w)), nullptr);
    EXPECT_NE(Multilink::sRuntimeClass.FindInstance(static_cast<Multilink*>(&w)), nullptr);
    EXPECT_TRUE(Observer::sRuntimeClass.IsKindOf(&Multilink::sRuntimeClass));
    EXPECT_EQ(GRuntimeClass::FindClassByName("devsubject"), &DevSubject::sRuntimeClass);
    EXPECT_EQ(Subject::sRuntimeClass.m_Order, 500);
}

} // namespace
