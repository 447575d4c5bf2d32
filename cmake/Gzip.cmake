# quorvanel_gzip(TARGET INPUT OUTPUT): compresses INPUT to OUTPUT at build time as Debian wants its
# manual pages and changelogs, gzip -9n (no file name or time stamp, so the bytes repeat build after
# build), under a target built by default.
function(quorvanel_gzip target input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${input} ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
