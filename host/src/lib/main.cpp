/*
 * Process entry point: passes the command line on to vintral::run.
 */
#include "lib/run.h"

int main(int argc, char** argv) { vintral::run(argc, argv); }
