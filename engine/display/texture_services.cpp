/*
 * Keeps one shared set of texture entries, null until filled.
 */
#include "engine/display/texture_services.h"

GTextureServices& TextureServices() {
    static GTextureServices services;
    return services;
}
