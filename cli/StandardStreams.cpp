#include "cli/StandardStreams.h"

#include "conversion/model/Exceptions.h"

namespace quorvanel {

void OutputStream::WriteBuffer(std::span<const std::uint8_t> bytes)
{
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out_.flush();
    if (!out_)
        throw withCause(EWriteError(), "standard output");
    written_ += bytes.size();
}

}  // namespace quorvanel
