/*
 * Program entry point that hands the arguments to pkgcheckMain and returns its exit code.
 */
#include "tools/pkgcheck/pkgcheck.h"

int main(int argc, char** argv) { return pkgcheck::pkgcheckMain(argc, argv); }
