// keldrun: one-dimensional cutting stock by column generation.
#include <cstdio>

#include "run/run.h"

int main(int argc, char** argv) { return run_keldrun(argc, argv, stdout, stderr); }
