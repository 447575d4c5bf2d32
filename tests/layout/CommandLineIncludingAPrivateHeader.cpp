// Built only by the test layout_private_header_include, as a file of the command line would be: the
// command line links the JPEG coding library, but the library's session with libjpeg is private to it,
// so this include must not compile.
#include "conversion/jpeg/LibjpegShared.h"
