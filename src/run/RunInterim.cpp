// Stand-ins for the debugger's operations that the run engine calls. The
// debugger now provides them all (run/Debug*.cpp); nothing is left here.
