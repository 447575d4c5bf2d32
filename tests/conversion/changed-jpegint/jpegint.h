/* Stands in for the JPEG library's internal header in a test of the configure-time check: an entropy
 * encoder laid out as libjpeg-turbo 3 lays it out, with members for lossless mode between encode_mcu
 * and finish_pass. The stripe encoder must refuse it. Laid out as the library lays out its own header. */
/* clang-format off */
struct jpeg_entropy_encoder {
  void (*start_pass) (j_compress_ptr cinfo, boolean gather_statistics);
  boolean (*encode_mcu) (j_compress_ptr cinfo, JBLOCKROW *MCU_data);
  JDIMENSION (*encode_mcus) (j_compress_ptr cinfo, void *diff_buf, JDIMENSION MCU_row_num,
                             JDIMENSION MCU_col_num, JDIMENSION nMCU);
  JOCTET *(*huff_encode_one_block_simd) (void *state, JOCTET *buffer, JCOEFPTR block, int last_dc_val,
                                         void *dctbl, void *actbl);
  void (*finish_pass) (j_compress_ptr cinfo);
};
