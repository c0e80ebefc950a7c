#pragma once
// SIGINT and SIGTERM as a request to end the program: the handler only sets a flag, and the
// backends' event polls turn it into the message loop's quit at every poll from then on, so
// a quit that a start-up wait takes and drops is posted again.

namespace plat {

// Installs the handler for SIGINT and SIGTERM and unblocks the two signals (a launcher may
// hand them down blocked, and a signal already pending then arrives at once). Called first
// thing in the program, before its static constructors and before anything opens.
void InstallTerminationHandler();
// True once either signal came.
bool TerminationRequested();
// The first of them that came, 0 before any.
int TerminationSignal();

} // namespace plat
