// Stand-ins for operations the Properties command uses that others own. The
// debugger now provides ClearAllBreakpoints and ApplyDebuggerChoice
// (run/DebugCommands.cpp, run/DebugConsole.cpp); nothing is left here.
