/*
 * Passes the process arguments to framecapMain and exits with its code.
 */
#include "tools/framecap/framecap.h"

int main(int argc, char** argv) { return framecap::framecapMain(argc, argv); }
