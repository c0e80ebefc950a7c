/*
 * Keeps the one eye sprite table and hands out prepared sub-pixel sheets by name. A sheet is built
 * the first time its name is asked for and then served from the cache until ReleaseUnused finds
 * that nobody else holds it.
 */
#include "app/actors/eye_sprite_hooks.h"

#include "app/actors/character_table.h"
#include "app/actors/face_layer.h"
#include "engine/core/ventrix.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"

#include <iterator>
#include <memory>

namespace {

std::unique_ptr<EyeSpriteTable>& Table() {
    static std::unique_ptr<EyeSpriteTable> table;
    return table;
}

} // namespace

EyeSpriteTable* GetEyeSpriteTable() {
    return Table().get();
}

void CreateEyeSpriteTable() {
    auto table = std::make_unique<EyeSpriteTable>();
    table->Load();
    // Installed only after Load returns, so while it runs GetEyeSpriteTable still gives the
    // previous table, or none.
    Table() = std::move(table);
}

void DestroyEyeSpriteTable() {
    Table().reset();
}

RefHolder<EyeSpriteTable::Prepared> EyeSpriteTable::GetSubSprite(const std::string& name) {
    const Entry* entry = Find(name);
    if (entry == nullptr)
        return RefHolder<Prepared>();
    auto cached = mPrepared.find(name);
    if (cached != mPrepared.end())
        return cached->second;
    Ventrix* engine = GetEngine();
    const std::uint32_t source = engine != nullptr ? engine->TryLoadSprite(name.c_str(), 0) : 0;
    GSprite* sprite = source != 0 ? engine->GetSprite(source) : nullptr;
    GSurface* surface = sprite != nullptr ? sprite->GetSurface() : nullptr;
    // A failure is not remembered: the next call for this name tries the load again.
    if (surface == nullptr)
        return RefHolder<Prepared>();
    RefHolder<Prepared> prepared(new Prepared);
    if (!prepared->mSprite.Build(source, entry->mColumns, entry->mRows, entry->mEnlargeFirst,
                                 surface->GetKind()))
        return RefHolder<Prepared>();
    KeepFacePictureOutOfSaves(prepared->mSprite.GetResult());
    mPrepared[name] = prepared;
    return prepared;
}

void EyeSpriteTable::ReleaseUnused() {
    // A count of 1 is the cache's own reference, so a sheet held by a caller stays.
    for (auto i = mPrepared.begin(); i != mPrepared.end();)
        i = i->second.GetRefCount() <= 1 ? mPrepared.erase(i) : std::next(i);
}
