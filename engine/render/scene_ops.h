#pragma once
// The engine's scene operations by handle. Scenes live in the engine's scene table and the
// rest of the program names them by GSceneHandle (slot index in the low 16 bits, the scene's
// serial in the high 16 bits); a handle whose slot no longer holds its scene names none:
// getters answer 0, false or nothing, setters do nothing. Operations that change what a scene
// shows tell the engine (OnRenderStateChanged) so the game can redraw its views.
#include "engine/core/rect.h"
#include "engine/render/scene.h"

#include <cstdint>

class Ventrix;

namespace render {

class GCamera;

// Fills the scenes' seams from the engine's tables: textures, their sizes and texels, light-map
// images and the device's size limits for the scenes; the scene operations the animations use;
// the texture resolver of model drawing when none is set; and the makers of saved scenes.
void InstallSceneServices();

// The renderer in use gives back the buffer memory a large scene made it grow.
void TrimSceneBuffers();

GScene* GetScene(Ventrix& engine, GSceneHandle h);
// The scene of that name (given the light-map set when it exists), else a new one drawn by the
// renderer in use; loaded when asked. 0 when nothing could be made.
GSceneHandle LoadScene(Ventrix& engine, const char* name, const char* lightMapSet, bool load);
int LockScene(Ventrix& engine, GSceneHandle h);
int UnlockScene(Ventrix& engine, GSceneHandle h);
void UnloadSceneIfUnlocked(Ventrix& engine, GSceneHandle h);
void UnloadUnlockedScenes(Ventrix& engine);
// Reloads the files, keeping the models' visibility and the scene's locks.
void ReloadScene(Ventrix& engine, GSceneHandle h);
// Copies at most size - 1 characters and a NUL; false (empty text) for no scene.
bool GetSceneName(Ventrix& engine, GSceneHandle h, char* buffer, int size);
bool HasSceneModel(Ventrix& engine, GSceneHandle h, const char* model);
bool IsSceneModelVisible(Ventrix& engine, GSceneHandle h, const char* model);
// Answers the visibility the model has afterwards (false for an unknown model or scene).
bool SetSceneModelVisible(Ventrix& engine, GSceneHandle h, const char* model, bool visible);
void SetAllSceneModelsVisible(Ventrix& engine, GSceneHandle h, bool visible);
void SetSceneLightMap(Ventrix& engine, GSceneHandle h, const char* lightMapSet);
void SetSceneModelTexture(Ventrix& engine, GSceneHandle h, const char* model,
                          GTextureHandle texture);
void NotifySceneTextureChanged(Ventrix& engine, GSceneHandle h, GTextureHandle texture);
// The model's bounds (all faces for an unknown model); the empty corners for no scene.
void GetSceneModelBounds(Ventrix& engine, GSceneHandle h, const char* model, GVector3& outMin,
                         GVector3& outMax);
bool RayTestScene(Ventrix& engine, GSceneHandle h, const GVector3& start, const GVector3& end,
                  char* outModel, int bufferSize, GVector3* outHit, const char* filterModel,
                  std::uint32_t* outTexel, std::uint32_t* outLight, char* outTexture);
bool PickScene(Ventrix& engine, GSceneHandle h, const GCamera& camera, const GRect& viewport,
               GPoint point, char* outModel, char* outTexture, int bufferSize, GVector3* outHit);
// Draws the scene into the open render level; without one, the fatal error.
void RenderScene(Ventrix& engine, GSceneHandle h, int options);
void PreloadSceneTextures(Ventrix& engine, GSceneHandle h);
void PreloadSceneLightMaps(Ventrix& engine, GSceneHandle h);

} // namespace render
