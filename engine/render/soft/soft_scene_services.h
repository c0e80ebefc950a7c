#pragma once
// Fills the scenes' texture services from the engine's texture table: textures by name with a
// format and quality, their sizes, texels and transparency, and the images of light-map sets.

namespace render::soft {

void InstallSceneTextureServices();

} // namespace render::soft
