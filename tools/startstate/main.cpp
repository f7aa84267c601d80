/*
 * Passes the arguments through; startstateMain's result becomes the exit code.
 */
#include "tools/startstate/startstate.h"

int main(int argc, char** argv) { return startstate::startstateMain(argc, argv); }
