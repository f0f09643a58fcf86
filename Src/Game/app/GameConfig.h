#pragma once

class IniXml;

// "res/game.xml", loaded by Game::LoadResources; every reader gives a default for every key. It is
// the engine's one store, g_gameIni, which the quest engine below the game reads too. Read on the
// main thread; only the game loads it.
extern IniXml& gGameConfig;
