// A picture that comes with no name on a stream that cannot be read again (standard input): read into
// memory only as far as the picture needs, its kind told first. Bytes that are neither a bitmap ("BM",
// "BA") nor a JPEG (FF D8) are refused after two bytes, however much follows (a device of zeros, a
// stream of junk). A bitmap is read through its headers, then only as far as they say its pixel data
// and profile reach: an endless stream after a small picture is left unread. A JPEG is not read into
// memory: its decoder reads the stream as it goes, once, holding only what it has not used yet; unless
// its rows are to be read more than once, when it is read to the end into one block first.
#pragma once

#include <istream>
#include <memory>

#include "conversion/model/ByteSource.h"

namespace quorvanel {

// How a JPEG on the stream is had: decoded as it comes, or read to the end of the stream first and held
// whole, once, so that its rows can be decoded more than once.
enum class StreamJpeg : bool { decodedAsItComes, heldWhole };

// The picture's bytes, for TPicture::loadFromData. Throws EInvalidGraphic "Bitmap image is not valid"
// for a stream of no known kind, EReadError when the stream fails, EOutOfMemory.
[[nodiscard]] std::shared_ptr<const ByteSource> readPictureStream(std::istream& in,
                                                                  StreamJpeg jpeg = StreamJpeg::decodedAsItComes);

}  // namespace quorvanel
