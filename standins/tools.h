// The board's outside tools, one entry per program file.
#pragma once

namespace tw::tools {

int pkzip_main(int argc, char** argv);    // PKZIP
int pkunzip_main(int argc, char** argv);  // PKUNZIP
int dsz_main(int argc, char** argv);      // DSZ and GSZ
int dir_main(int argc, char** argv);      // DIR and DR

}  // namespace tw::tools
