#pragma once
// The engine's error and log lines reach their files through here. A file stays open from one
// line to the next (opening and closing it for each took two more system calls a line, dozens
// during a load of a game), and each line is handed to the system as it is written, so a
// crash loses none.
#include <string>

// Appends the bytes of one line to the file at the path, created when missing. A file that
// will not open is tried again at the next line.
void AppendReportLine(const std::string& path, const std::string& line);
// Closes the files held open; the next line opens its file again.
void CloseReportLineFiles();
