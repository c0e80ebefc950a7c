#include "main/program_services.h"

#include "app/screens/screen_services.h"
#include "app/world/game/game_engine.h"
#include "engine/display/display_setup.h"
#include "engine/render/animation.h"
#include "engine/render/camera_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"
#include "engine/render/soft/soft_scene.h"
#include "engine/render/soft/triangle_raster.h"
#include "engine/render/texture_table.h"
#include "platform/device3d/seam/soft_device3d_seam.h"

void InstallProgramServices() {
    // Every 3D device the display layer makes draws with the software rasterizer.
    plat::InstallSoftDevice3D();
    InstallDisplayServices();
    // Textures, models, animations and scenes by name through the engine's tables; the
    // "Rasterizer" setting picks the scene kind (the 3D device's, or the software renderer's).
    render::InstallTextureSeam();
    // A model of a creator nobody registered is the engine's plain model; the game enters its
    // own creator when it starts (every model it names is a GameModel, lit from its scene).
    render::InstallModelMaker();
    render::InstallAnimationMaker();
    render::InstallSceneServices();
    render::InstallCameraPersistence();
    // Without a 3D device the engine's own rasterizer draws scenes and models.
    render::soft::GSoftwareScene::Install();
    render::soft::InstallSoftwareRaster();
    InstallGameServices();
}
