// Actors and autoscript props share one saved base part, "AnimProp": every such model is
// registered under it while it lives, and a save lists that part inside the model it belongs
// to, never as an object a load would have to make on its own.
#include "app/actors/actor.h"
#include "app/anim/anim_gas_prop.h"
#include "engine/storage/persist_graph.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/text_persist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

TEST(AnimPropClass, ActorsAndPropsAreSavedWithAnAnimPropPartThatNoLoadMakesAlone) {
    GRuntimeClass* base = GRuntimeClass::FindClassByName("AnimProp");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->m_Version, 1);
    EXPECT_EQ(base->m_Order, 500);
    EXPECT_EQ(base->m_Factory, nullptr);
    EXPECT_EQ(base->m_PersistMembers, nullptr);
    EXPECT_EQ(base->m_Bases[0], G_RUNTIME_CLASS(ModelObject));
    EXPECT_EQ(base->m_Bases[1], nullptr);
    EXPECT_EQ(G_RUNTIME_CLASS(Actor)->m_Bases[0], base);
    EXPECT_EQ(G_RUNTIME_CLASS(AnimGasProp)->m_Bases[0], base);

    auto prop = std::make_unique<AnimGasProp>("CRATE", 0, 0, "");
    auto actor = std::make_unique<Actor>();
    ASSERT_NE(base->FindInstance(static_cast<AnimProp*>(prop.get())), nullptr);
    ASSERT_NE(base->FindInstance(static_cast<AnimProp*>(actor.get())), nullptr);

    GStringOutputStream out;
    GTextPersistWriter writer(nullptr, out);
    GPersistSaver saver;
    saver.BuildMaps(writer);
    for (const void* model : {static_cast<const void*>(static_cast<AnimProp*>(prop.get())),
                              static_cast<const void*>(static_cast<AnimProp*>(actor.get()))}) {
        const auto& instances = saver.GetInstanceMap();
        const auto entry = std::find_if(instances.begin(), instances.end(),
                                        [&](const auto& e) { return e.object.address == model; });
        ASSERT_NE(entry, instances.end()) << "the model is not in the save";
        EXPECT_NE(entry->object.record->mClass, base) << "saved as a bare AnimProp";
        EXPECT_TRUE(std::any_of(entry->contained.begin(), entry->contained.end(),
                                [&](const auto& part) { return part.record->mClass == base; }))
            << entry->object.record->mClass->m_Name << " has no AnimProp part";
    }

    const void* gone = static_cast<AnimProp*>(prop.get());
    prop.reset();
    EXPECT_EQ(base->FindInstance(gone), nullptr);
}
