/*
 * Passes the command line to artgenMain, whose result becomes the exit code.
 */
#include "tools/artgen/artgen.h"

int main(int argc, char** argv) { return artgen::artgenMain(argc, argv); }
