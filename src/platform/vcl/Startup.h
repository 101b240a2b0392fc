// Process start of a program on the layer: the toolkit's application and the
// command line.
#pragma once

#include <string>

namespace Platform {
// Creates the toolkit's application object (once per process) and keeps the
// command line for ParamCount / ParamStr.
void StartToolkit(int& argc, char** argv);
void SetCommandLine(int argc, char** argv);
}

int ParamCount();
std::string ParamStr(int index);   // 0 = the program
