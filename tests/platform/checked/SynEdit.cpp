// The layer's own source, compiled once more into the teardown test with the
// undefined-behaviour checks (see ControlTeardownTest.cpp).
#include "../../../src/platform/editor/SynEdit.cpp"
