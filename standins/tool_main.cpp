// One program file of the board's outside tools; TOOL_ENTRY names it.
#include "standins/tools.h"

int main(int argc, char** argv) { return tw::tools::TOOL_ENTRY(argc, argv); }
