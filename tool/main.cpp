// joinery-draw: draws sets of keys, and the sets a script makes, as SVG
// pictures and as an HTML page of every step (see --help).
#include "run.hpp"

int main(int argc, char** argv) { return joinery::tool::run(argc, argv); }
