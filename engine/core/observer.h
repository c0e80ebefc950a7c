#pragma once

#include "engine/core/multilink.h"

#include <vector>

class Subject;

// Told by its subjects when they change; may ignore chosen subjects.
class Observer : public Multilink {
    G_DECLARE_RUNTIME_CLASS()
    Observer();
    ~Observer() override;

    void DropLink(Multilink* other) override;
    virtual void AddSubject(Subject* subject);
    virtual void RemoveSubject(Subject* subject);
    virtual void OnChange(Subject* subject);
    // What the observer does on a change.
    virtual void Update(Subject* subject) = 0;
    virtual void OnSubjectLost(Subject* subject);

    void IgnoreChanges(Subject* subject, bool ignore);
    bool IsIgnoring(const Subject* subject) const;

    // Defined with the persistence streams (engine/storage/core_persist.cpp).
    static bool PersistMembers(void* object, GPersistState& state, int version);

protected:
    std::vector<Subject*> mIgnoreChanges;
};

class Subject : public Multilink {
    G_DECLARE_RUNTIME_CLASS()
    Subject();
    ~Subject() override;

    void DropLink(Multilink* other) override;
    virtual void AddObserver(Observer* observer);
    virtual void RemoveObserver(Observer* observer);
    // Tells every linked observer, in link order.
    virtual void NotifyObservers();
    virtual void OnObserverLost(Observer* observer);
};

// Empty markers used as bases of persistent game classes.
class DevObserver {
    G_DECLARE_RUNTIME_CLASS()
    DevObserver();
    virtual ~DevObserver();
};

class DevSubject {
    G_DECLARE_RUNTIME_CLASS()
    DevSubject();
    virtual ~DevSubject();
};
