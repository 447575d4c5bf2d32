// Standard output as a destination, through the command's streams (standard input is read as a picture
// needs it: conversion/PictureStream.h).
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <span>

#include "conversion/ByteSource.h"
#include "conversion/jpeg/TJPEGImage.h"

namespace quorvanel {

// Writes to a std::ostream; throws EWriteError when the bytes do not all get out (a closed pipe, a
// full disk), flushing to find out.
class OutputStream final : public TStream {
public:
    explicit OutputStream(std::ostream& out) : out_(out) {}
    void WriteBuffer(std::span<const std::uint8_t> bytes) override;

private:
    std::ostream& out_;
};

}  // namespace quorvanel
