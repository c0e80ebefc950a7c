#pragma once
// The light maps of a compiled scene: one image per surface, lit by the description's point
// lights (with shadows cast by the scene's own opaque faces) and its ambient term, covering
// the surface's texture-coordinate box as the surface record maps it. Images whose texels all
// came out alike are written as one texel, which the renderers draw as a solid colour.
#include "tools/mul_tools/mul_writer.h"
#include "tools/scene_tools/scene_compiler.h"

#include <map>
#include <string>
#include <vector>

namespace tools {

// The faces' textures by name, as the renderers draw them. A face whose texture is keyed (its
// first texel magenta, the key colour) passes the light through its keyed texels, as it lets
// the eye through them, and a translucent face tints the light by its texel, as it tints what
// lies behind it. A face without its picture here shadows whole (a translucent one not at all).
using TexturePictures = std::map<std::string, MulPicture>;

// One picture per surface of `bsp` (which CompileScene made from `desc`), in surface order.
std::vector<MulPicture> ComputeLightMaps(const SceneDesc& desc, const render::BspData& bsp,
                                         const TexturePictures& textures = {});

// The light-map set file (".mul", raw 565 images) of the pictures.
std::string WriteLightMapSet(const std::vector<MulPicture>& pictures);

} // namespace tools
