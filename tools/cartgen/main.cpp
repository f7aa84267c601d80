/*
 * Passes the command line through unchanged; cartgenMain's result becomes the exit code.
 */
#include "tools/cartgen/cartgen.h"

int main(int argc, char** argv) { return cartgen::cartgenMain(argc, argv); }
