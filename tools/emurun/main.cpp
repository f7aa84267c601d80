/*
 * Passes the command line through unchanged; emurunMain's result becomes the exit code.
 */
#include "tools/emurun/emurun.h"

int main(int argc, char** argv) { return emurun::emurunMain(argc, argv); }
