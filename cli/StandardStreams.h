// Standard output as a destination, through the command's streams (standard input is read as a picture
// needs it: conversion/PictureStream.h).
#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "conversion/jpeg/encoder/TJPEGImage.h"
#include "conversion/model/ByteSource.h"

namespace quorvanel {

// Writes to a std::ostream; throws EWriteError when the bytes do not all get out (a closed pipe, a
// full disk), flushing to find out.
class OutputStream final : public TStream {
public:
    explicit OutputStream(std::ostream& out) : out_(out) { }
    void WriteBuffer(std::span<const std::uint8_t> bytes) override;

    [[nodiscard]] std::uint64_t written() const { return written_; }

private:
    std::ostream& out_;
    std::uint64_t written_ = 0;
};

// Writes to an existing file that is not a regular one (/dev/null, a FIFO, a device), opened as it is:
// there is no earlier content to protect and nothing to rename. Throws EFCreateError when it cannot be
// opened, EWriteError when the bytes do not all get there, each with the system's reason.
class DeviceOutput final : public TStream {
public:
    explicit DeviceOutput(const std::string& path);
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;
    ~DeviceOutput() override;

    void WriteBuffer(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::uint64_t written() const { return written_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
};

}  // namespace quorvanel
