#pragma once
// Named floor data of a scene: triggers (floor rectangles that start a WALK action on their
// noun when the ego walks in), regions (named rectangles walks can aim at) and positions
// (named points with a heading and a camera).

#include "engine/core/float_rect.h"
#include "engine/core/notify.h"
#include "engine/core/observer.h"
#include "engine/core/string_utils.h"
#include "engine/core/vector3.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Trigger : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    Trigger();
    explicit Trigger(GNotifyTarget::LoadPath);
    Trigger(int noun, const GFloatRect& rect, bool enabled);
    ~Trigger() override;

    // Enabled, one rectangle holds the point (x and z), and a WALK case of the noun holds.
    bool Test(const GVector3& point) const;
    // Runs the noun's WALK action when an action may start.
    void Notify(int code) override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    int mNoun = 0;
    std::vector<GFloatRect> mRects;
    bool mEnable = false;
};

class TriggerColl {
    G_DECLARE_RUNTIME_CLASS()

public:
    TriggerColl();
    ~TriggerColl();
    TriggerColl(const TriggerColl&) = delete;
    TriggerColl& operator=(const TriggerColl&) = delete;

    void Add(std::unique_ptr<Trigger> trigger);
    Trigger* FindAt(const GVector3& point) const;
    // FindAt, and the trigger found is posted notification code 1.
    Trigger* FireAt(const GVector3& point) const;
    Trigger* FindByNoun(int noun) const;
    void RemoveByNoun(int noun);
    std::size_t GetCount() const { return mTriggers.size(); }

    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    std::vector<Trigger*> mTriggers; // owned
};

class RegionColl {
    G_DECLARE_RUNTIME_CLASS()

public:
    RegionColl();
    ~RegionColl();
    RegionColl(const RegionColl&) = delete;
    RegionColl& operator=(const RegionColl&) = delete;

    // Inserts or replaces; names compare ignoring case.
    void Add(const std::string& name, const GFloatRect& rect);
    const GFloatRect* Find(const std::string& name) const;
    // False when no region has the name.
    bool Contains(const GVector3& point, const std::string& name) const;

    static bool PersistMembers(void* object, GPersistState& state, int version);

private:
    std::map<std::string, GFloatRect, NoCaseLess> mRegions;
};

class Position : public DevSubject {
    G_DECLARE_RUNTIME_CLASS()

public:
    Position();
    Position(const GVector3& point, float heading, const std::string& camera);
    Position(const Position& other);
    Position& operator=(const Position& other);
    ~Position() override;

    static bool PersistMembers(void* object, GPersistState& state, int version);

    GVector3 mPosition;
    float mHeading = 0.0f; // radians
    std::string mCamera;
};
