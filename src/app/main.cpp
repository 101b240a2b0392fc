/*
 * Hands the command line to WinMain and returns its exit code.
 */
#include "shell/MF_Start.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
