// Built only by the test layout_c_library_include, as a file of the BMP reader would be: the reader
// does not link libjpeg, so the build must refuse this include before compiling anything.
#include <cstdio>

#include <jpeglib.h>
