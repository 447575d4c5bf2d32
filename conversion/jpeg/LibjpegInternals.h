// The JPEG library's internal declarations (jpegint.h) that the stripe encoder relies on, with checks
// that the installed library declares them as they were written for. It replaces the compressor's
// entropy encoder, so it needs the layout of `struct jpeg_entropy_encoder` (start_pass, encode_mcu,
// finish_pass: three function pointers, in that order) and the form of the coefficient blocks it is
// handed; for --smallest, the layout of `struct jpeg_forward_dct` (start_pass, forward_DCT) too,
// whose forward_DCT the trellis quantiser replaces. Tables made for a picture are built by the library's own procedure,
// which jchuff.h declares (a header the library does not install) and the library exports: its declaration is repeated
// here.
//
// Written against libjpeg-turbo 2.1.5 (Debian 12). That struct is the same in every libjpeg-turbo 2.x
// (and in IJG libjpeg 6b before it); libjpeg-turbo 3.0 inserted members for lossless mode into it, and
// the checks below refuse it. The build compiles this header on its own at configure time: when a check
// fails, the stripe encoder is left out and every picture is encoded on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <type_traits>

#include <jpeglib.h>

extern "C" {
#include <jpegint.h>
}

namespace quorvanel::libjpeg_internals {

#if !defined(LIBJPEG_TURBO_VERSION_NUMBER)
#error "not libjpeg-turbo: the stripe encoder is written for libjpeg-turbo 2.x"
#endif
static_assert(LIBJPEG_TURBO_VERSION_NUMBER >= 2000000 && LIBJPEG_TURBO_VERSION_NUMBER < 3000000,
              "the stripe encoder is written for the internals of libjpeg-turbo 2.x");

using StartPass = void (*)(j_compress_ptr, boolean);
using EncodeMcu = boolean (*)(j_compress_ptr, JBLOCKROW*);
using FinishPass = void (*)(j_compress_ptr);

static_assert(std::is_standard_layout_v<jpeg_entropy_encoder>);
static_assert(std::is_same_v<decltype(jpeg_entropy_encoder::start_pass), StartPass>);
static_assert(std::is_same_v<decltype(jpeg_entropy_encoder::encode_mcu), EncodeMcu>);
static_assert(std::is_same_v<decltype(jpeg_entropy_encoder::finish_pass), FinishPass>);
static_assert(offsetof(jpeg_entropy_encoder, start_pass) == 0);
static_assert(offsetof(jpeg_entropy_encoder, encode_mcu) == sizeof(StartPass));
static_assert(offsetof(jpeg_entropy_encoder, finish_pass) == sizeof(StartPass) + sizeof(EncodeMcu));
static_assert(sizeof(jpeg_entropy_encoder) == sizeof(StartPass) + sizeof(EncodeMcu) + sizeof(FinishPass));

// The compressor calls the entropy encoder through this member.
static_assert(std::is_same_v<decltype(jpeg_compress_struct::entropy), jpeg_entropy_encoder*>);

// The forward DCT and quantisation, which the coefficient controller calls through this member for
// every row of blocks of a component.
using ForwardDct = void (*)(j_compress_ptr, jpeg_component_info*, JSAMPARRAY, JBLOCKROW, JDIMENSION, JDIMENSION,
                            JDIMENSION);
static_assert(std::is_standard_layout_v<jpeg_forward_dct>);
static_assert(std::is_same_v<decltype(jpeg_forward_dct::forward_DCT), ForwardDct>);
static_assert(offsetof(jpeg_forward_dct, forward_DCT) == sizeof(void (*)(j_compress_ptr)));
static_assert(sizeof(jpeg_forward_dct) == sizeof(void (*)(j_compress_ptr)) + sizeof(ForwardDct));
static_assert(std::is_same_v<decltype(jpeg_compress_struct::fdct), jpeg_forward_dct*>);
// The quantisation table of a component, in natural (row by row) order.
static_assert(std::is_same_v<decltype(JQUANT_TBL::quantval), UINT16[DCTSIZE2]>);
static_assert(std::is_same_v<UINT16, std::uint16_t>);
static_assert(std::is_same_v<JSAMPLE, unsigned char>);

// Each block handed to encode_mcu: 64 signed 16-bit coefficients, row by row.
static_assert(DCTSIZE2 == 64);
static_assert(std::is_same_v<JBLOCKROW, JCOEF (*)[64]>);
static_assert(std::is_same_v<JCOEF, std::int16_t>);

// What describes an MCU and its Huffman tables.
static_assert(std::is_same_v<decltype(jpeg_compress_struct::blocks_in_MCU), int>);
static_assert(std::is_same_v<decltype(jpeg_compress_struct::MCU_membership), int[C_MAX_BLOCKS_IN_MCU]>);
static_assert(std::is_same_v<decltype(jpeg_compress_struct::comps_in_scan), int>);
static_assert(std::is_same_v<decltype(jpeg_compress_struct::cur_comp_info), jpeg_component_info* [MAX_COMPS_IN_SCAN]>);
static_assert(std::is_same_v<decltype(jpeg_component_info::dc_tbl_no), int>);
static_assert(std::is_same_v<decltype(jpeg_component_info::ac_tbl_no), int>);
static_assert(std::is_same_v<decltype(JHUFF_TBL::bits), UINT8[17]>);
static_assert(std::is_same_v<decltype(JHUFF_TBL::huffval), UINT8[256]>);
static_assert(std::is_same_v<UINT8, std::uint8_t>);

// Builds table `htbl` from `freq`, 257 counts (the last one the procedure's own); reports an error
// through the compressor's error manager.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

}  // namespace quorvanel::libjpeg_internals
