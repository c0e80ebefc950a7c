#pragma once
// What the help and controls screens share: the key a command is bound to and the text shown
// for it, the command a layout's "KeyCode" names, and the fonts a layout asks for.
#include "engine/core/rect.h"

#include <memory>
#include <string>

class AppearanceUtil;
class Control;

class ConfigFile;
class Font;

// An upper-case letter or a digit: shown as that one character.
bool IsCharacterKey(int code);
// The character of a character key, else the "Keyboard.txt" text of the key's name ("" when
// the file has none).
std::string KeyDisplayText(int code, const ConfigFile& keyboard);
// The UI key type named by the current section's "KeyCode", or -1 for an empty name. A name
// that is none of the commands is reported, with the file and the section, and gives -1.
int ReadUIKeyType(const ConfigFile& layout, const char* file);
// The key the interface's key table binds to a UI key type (0 without an interface).
int BoundKey(int type);
// The named font where the game's files have it, else the font manager's default: a font that
// cannot be found would stop the game.
Font* LayoutFont(const std::string& name);
// Reads base + ".txt" into `file`; false (the file reset), with the screen's message reported,
// when it can't be read.
bool OpenLayout(std::unique_ptr<ConfigFile>& file, const char* what, const char* base);
// The frame and translucent background a layout's unnamed section describes, for `control`.
std::unique_ptr<AppearanceUtil> MakePanelFrame(Control* control, const ConfigFile& layout);
// A panel of the size (bounded) in the middle of the screen.
GRect CentredPanel(GSize size, int maxSize);
// A place on a panel from its corner and an offset a layout file gives. An offset farther than
// a panel can be wide lies off the screen anyway: it is held at that reach, so that no sum that
// places a control or its text can overflow.
GPoint PanelPlace(GPoint origin, GPoint offset, int reach);
