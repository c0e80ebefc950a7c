#pragma once
// The game engine's and the application's answers to the world code below them.
class GameHost;

// The host forwards to whichever game engine and application exist at the time of the call,
// so it can stay installed: without them it answers as the quiet host does.
GameHost& GetGameEngineHost();
