// The texture services the display code uses: blank textures made by size, and the surfaces
// of textures by handle.
#include "engine/core/ventrix.h"
#include "engine/display/surface.h"
#include "engine/display/texture_services.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"
#include "engine/render/texture_table.h"

namespace render {

namespace {

GTexture* Find(std::uint32_t texture) {
    Ventrix* engine = GetEngine();
    return engine ? GetTexture(*engine, texture) : nullptr;
}

std::uint32_t Create(const char* name, int width, int height, int format) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || name == nullptr)
        return 0;
    auto* texture = new GTexture(name, format, 2);
    if (!texture->CreateBlank(width, height, true)) {
        delete texture;
        return 0;
    }
    texture->Lock();
    return engine->m_Textures.GetHandle(engine->m_Textures.Add(texture));
}

GSurface* Surface(std::uint32_t texture, int level) {
    GTexture* t = Find(texture);
    // A blank texture that is not loaded has no file to come back from.
    return t && t->IsLoaded() ? t->GetSurface(level) : nullptr;
}

bool Recreate(std::uint32_t texture, int width, int height) {
    GTexture* t = Find(texture);
    return t && t->CreateBlank(width, height, (t->m_Flags & GTexture::kCanMip) != 0);
}

void MarkChanged(std::uint32_t texture) {
    if (GTexture* t = Find(texture))
        t->MarkChanged();
}

} // namespace

void InstallDisplayTextureServices() {
    GTextureServices& services = TextureServices();
    services.create = Create;
    services.getSurface = Surface;
    services.recreate = Recreate;
    services.markChanged = MarkChanged;
    services.reloadAll = [] {
        if (Ventrix* engine = GetEngine())
            ReloadTextures(*engine);
    };
}

} // namespace render
