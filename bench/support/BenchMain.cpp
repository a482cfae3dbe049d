// The main of every benchmark program that does not define its own (a program that does, to
// print a summary after the run, calls runBenchmarks itself).
#include "BenchRunner.h"

int main(int argc, char** argv)
{
    return mvs::bench::runBenchmarks(argc, argv);
}
