// Built only by the test layout_wrong_layer_include, as a file of the BMP reader would be: the reader
// does not link the JPEG library target, so this include must not compile.
#include "conversion/jpeg/encoder/TJPEGImage.h"
