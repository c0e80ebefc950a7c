#pragma once
// The scene object a location's scene type asks for. The rooms with their own scene class
// register a maker for their type; every other type, and a type nobody registered, gets the
// plain scene.
class Scene;

using SceneMaker = Scene* (*)();

// Null forgets the type's maker.
void RegisterSceneMaker(int sceneType, SceneMaker maker);
Scene* MakeSceneOfType(int sceneType);
