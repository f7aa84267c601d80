/*
 * Hands the command line to soundgenMain and returns its exit code.
 */
#include "tools/soundgen/soundgen.h"

int main(int argc, char** argv) { return soundgen::soundgenMain(argc, argv); }
