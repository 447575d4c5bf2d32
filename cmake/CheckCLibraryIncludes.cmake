# Run by the build (cmake -P) for one target: fails when one of its files includes a header of a C
# library that the target does not link. ARGUMENTS names a file setting `target`, `files` and `linked`
# (the target's target_link_libraries); STAMP is touched when all is well.
cmake_minimum_required(VERSION 3.25)

# The C libraries whose headers are policed: the imported target that links each, and its headers.
set(libraries JPEG PNG ZLIB LCMS2)
set(JPEG_target JPEG::JPEG)
set(JPEG_headers jpeglib.h jerror.h jconfig.h jmorecfg.h jpegint.h turbojpeg.h)
set(PNG_target PNG::PNG)
set(PNG_headers png.h pngconf.h pnglibconf.h)
set(ZLIB_target ZLIB::ZLIB)
set(ZLIB_headers zlib.h zconf.h)
set(LCMS2_target PkgConfig::LCMS2)
set(LCMS2_headers lcms2.h lcms2_plugin.h)

include("${ARGUMENTS}")

set(refused)
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included "${line}")
    get_filename_component(name "${included}" NAME)
    foreach(library IN LISTS libraries)
      if(name IN_LIST ${library}_headers AND NOT ${library}_target IN_LIST linked)
        list(APPEND refused "  ${file} includes ${included}, a header of ${${library}_target}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(refused)
  list(JOIN refused "\n" listing)
  message(FATAL_ERROR "${target} includes the headers of a C library it does not link:\n${listing}\n"
    "Link the library in target_link_libraries, or move the code to the target that does.")
endif()
file(TOUCH "${STAMP}")
