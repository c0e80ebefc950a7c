#pragma once
// The scripts the game runs as it starts: "autoexec" on the global layer, then the text of
// the "-vexil" option under the name "Startup".

#include <string>

class ParentControl;
class VexilEngine;

/// "autoexec" runs with info printing off (the flag is restored after its start); a missing
/// "autoexec" is no error. The start-up text's compile errors go to the error file under
/// "`Startup`:n" and the game runs on.
void RunStartupScripts(VexilEngine& vexil, ParentControl* globalLayer,
                       const std::string& startupText);
