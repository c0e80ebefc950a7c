/*
 * Lets subjects tell their observers about changes, using the symmetric Multilink lists to hold
 * who watches whom. NotifyObservers calls OnChange on each linked observer, which calls Update
 * unless that subject is being ignored. When either side is destroyed, the partner's DropLink runs
 * a lost hook before the entry goes. The two Dev classes here only register their instances.
 */
#include "engine/core/observer.h"

#include <algorithm>

namespace {
GRuntimeClass* const kMultilinkBase[] = {&Multilink::sRuntimeClass};
void* CreateSubject() {
    return new Subject;
}
void* CreateDevObserver() {
    return new DevObserver;
}
void* CreateDevSubject() {
    return new DevSubject;
}
} // namespace

GRuntimeClass Observer::sRuntimeClass("Observer", 1, sizeof(Observer), GRuntimeClass::kDefaultOrder,
                                      nullptr, nullptr, nullptr, 1, kMultilinkBase);
GRuntimeClass Subject::sRuntimeClass("Subject", 1, sizeof(Subject), GRuntimeClass::kDefaultOrder,
                                     &CreateSubject, nullptr, nullptr, 1, kMultilinkBase,
                                     &DeleteInstance<Subject>);
GRuntimeClass DevObserver::sRuntimeClass("DevObserver", 1, sizeof(DevObserver),
                                         GRuntimeClass::kDefaultOrder, &CreateDevObserver, nullptr,
                                         nullptr, 0, nullptr, &DeleteInstance<DevObserver>);
GRuntimeClass DevSubject::sRuntimeClass("DevSubject", 1, sizeof(DevSubject),
                                        GRuntimeClass::kDefaultOrder, &CreateDevSubject, nullptr,
                                        nullptr, 0, nullptr, &DeleteInstance<DevSubject>);

Observer::Observer() {
    sRuntimeClass.AddInstance(this);
}

Observer::~Observer() {
    // Done here and not left to ~Multilink, since by then the object is a plain Multilink and the
    // partner's dynamic_cast to Observer would give null.
    DropAllLinks();
    sRuntimeClass.RemoveInstance(this);
}

void Observer::DropLink(Multilink* other) {
    auto* subject = dynamic_cast<Subject*>(other);
    // The hook runs while the link is still in the list, so an override can still find it there.
    OnSubjectLost(subject);
    // A subject that is gone must not stay ignored: another object may take its address.
    if (CountLinks(other) <= 1) {
        // The entry about to be dropped is still counted, so 1 means this is the last link. With
        // two links the first drop sees 2 and keeps the ignore setting.
        mIgnoreChanges.erase(std::remove(mIgnoreChanges.begin(), mIgnoreChanges.end(), subject),
                             mIgnoreChanges.end());
    }
    Multilink::DropLink(other);
}

void Observer::AddSubject(Subject* subject) {
    // Same link as AddObserver makes from the other side; calling both would create two links.
    Link(subject);
}
void Observer::RemoveSubject(Subject* subject) {
    Unlink(subject);
}

void Observer::OnChange(Subject* subject) {
    if (!IsIgnoring(subject)) {
        Update(subject);
    }
}

void Observer::OnSubjectLost(Subject*) {}

void Observer::IgnoreChanges(Subject* subject, bool ignore) {
    // A subject is listed at most once, so repeated ignore calls do not add up and a single call
    // with false ends them.
    auto it = std::find(mIgnoreChanges.begin(), mIgnoreChanges.end(), subject);
    if (ignore && it == mIgnoreChanges.end()) {
        mIgnoreChanges.push_back(subject);
    } else if (!ignore && it != mIgnoreChanges.end()) {
        mIgnoreChanges.erase(it);
    }
}

bool Observer::IsIgnoring(const Subject* subject) const {
    return std::find(mIgnoreChanges.begin(), mIgnoreChanges.end(), subject) != mIgnoreChanges.end();
}

Subject::Subject() {
    sRuntimeClass.AddInstance(this);
}

Subject::~Subject() {
    // Must run while this is still a Subject: observers cast the pointer to find which ignore
    // entry to remove.
    DropAllLinks();
    sRuntimeClass.RemoveInstance(this);
}

void Subject::DropLink(Multilink* other) {
    OnObserverLost(dynamic_cast<Observer*>(other));
    Multilink::DropLink(other);
}

void Subject::AddObserver(Observer* observer) {
    Link(observer);
}
void Subject::RemoveObserver(Observer* observer) {
    Unlink(observer);
}

void Subject::NotifyObservers() {
    // An observer may unlink itself or others while it is told.
    const std::vector<Multilink*> links = mLinks;
    for (Multilink* link : links) {
        // Skips links removed since the copy was taken. If the first observer deletes the second,
        // the count for the second is 0 and its dangling pointer is compared but never followed.
        // An observer linked twice is told twice.
        if (CountLinks(link) == 0) {
            continue;
        }
        if (auto* observer = dynamic_cast<Observer*>(link)) {
            observer->OnChange(this);
        }
    }
}

void Subject::OnObserverLost(Observer*) {}

DevObserver::DevObserver() {
    sRuntimeClass.AddInstance(this);
}
DevObserver::~DevObserver() {
    sRuntimeClass.RemoveInstance(this);
}
DevSubject::DevSubject() {
    sRuntimeClass.AddInstance(this);
}
DevSubject::~DevSubject() {
    sRuntimeClass.RemoveInstance(this);
}
