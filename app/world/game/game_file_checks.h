#pragma once
// The files every run reads before anything else, checked once they are read: a disc list or a
// strings file that is damaged would otherwise change the game (no texts, no disc asked for)
// without a word about which file is at fault.
class ConfigFile;
class GConfigFile;

// Names the disc list's damage: cut short, empty, lines outside any disc's section, sections
// that name no disc.
void ReportDiscMapDamage(GConfigFile& map);
// Names a strings file that holds no text (empty, or nothing in it reads as a key); `name` is
// the file the game looked for. Nothing for a file that is not there.
void ReportEmptyStrings(const ConfigFile& strings, const char* name);
