// Huffman tables made for one picture (the library's optimize_coding, done over stripes): the symbol
// counts of the whole picture, gathered stripe by stripe, become the tables the library would build
// from the same counts, which every stripe's compressor then writes and codes with.
#pragma once

#include <array>
#include <cstdint>

#include "conversion/jpeg/encoder/HuffmanCoder.h"
#include "conversion/model/Failure.h"

namespace quorvanel {

// One table as a DHT segment holds it: how many codes of each length (1..16, entry 0 unused), then the
// symbols in order of their codes.
struct HuffmanTableSpec {
    bool used = false;  // the scan codes with this table
    std::array<std::uint8_t, 17> bits{};
    std::array<std::uint8_t, 256> symbols{};
};

// By the library's table number.
struct PictureTables {
    std::array<HuffmanTableSpec, ScanCoding::maxTables> dc{};
    std::array<HuffmanTableSpec, ScanCoding::maxTables> ac{};
};

// Builds the tables of a scan coded as `coding` says from the counts of its whole picture, each table
// from the counts of the components that share it, with the library's own procedure (Annex K.2, code
// lengths limited to 16). Fails only as that procedure does (a code length the counts push past 32).
[[nodiscard]] Failure buildOptimalTables(const SymbolCounts& counts, const ScanCoding& coding,
                                         PictureTables& out) noexcept;

}  // namespace quorvanel
