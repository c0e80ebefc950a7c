#pragma once
// The scene object a location's scene type asks for: the laser room, the floor-click room, or
// the plain scene.
class Scene;

Scene* MakeSceneOfType(int sceneType);
