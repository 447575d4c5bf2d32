# The layering of the code, made something the build enforces rather than a habit.
#
# Include roots: no target sees the project root. Each library gets an include folder of its own in the
# build tree, holding symbolic links to its own headers under their project-rooted names
# ("conversion/bmp/BitmapReader.h"), and hands it on to what links it. A source therefore sees the
# headers of the targets it links and no others: including a header from across the layering does not
# compile.
#
# C library headers sit in /usr/include, which no include folder can hide; for those a check runs as
# part of building every target and fails the build when a source includes the header of a C library
# that the target does not itself link (its target_link_libraries is the allowed list).

# A library lists its public headers: those other targets need (what a layer above it calls, what the
# program and the benchmarks drive). Every other header of its folder is private, so a new header is
# private until it is listed: seen by the library's own sources, through an include folder of its own
# that it does not hand on, and by the tests of those internals that ask for them
# (quorvanel_see_private_headers).
#
# quorvanel_include_root(TARGET FOLDER conversion/jpeg PUBLIC encoder/TJPEGImage.h ...)
#                                                     exposes these headers of the folder (named from it)
# quorvanel_include_root(TARGET FOLDER tests/support EVERY_HEADER)
#                                                     exposes the whole folder: test code only, whose
#                                                     headers are all there to be used
# quorvanel_include_root(TARGET HEADERS TBitmap.h ...)  exposes these headers of the current folder
function(quorvanel_include_root target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "EVERY_HEADER" "FOLDER" "HEADERS;PUBLIC")
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${root}")
  if(arg_FOLDER)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${arg_FOLDER}/*.h")
    set_property(TARGET ${target} APPEND PROPERTY QUORVANEL_HEADERS ${headers})
    if(arg_EVERY_HEADER)
      get_filename_component(parent "${root}/${arg_FOLDER}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${arg_FOLDER}" "${root}/${arg_FOLDER}" SYMBOLIC)
    else()
      if(NOT arg_PUBLIC)
        message(FATAL_ERROR "${target}: list the public headers of ${arg_FOLDER} (PUBLIC ...)")
      endif()
      foreach(name IN LISTS arg_PUBLIC)
        set(header "${PROJECT_SOURCE_DIR}/${arg_FOLDER}/${name}")
        if(NOT EXISTS "${header}")
          message(FATAL_ERROR "${target}: ${arg_FOLDER} has no public header ${name}")
        endif()
        get_filename_component(parent "${root}/${arg_FOLDER}/${name}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${header}" "${root}/${arg_FOLDER}/${name}" SYMBOLIC)
      endforeach()
      set(private_root "${PROJECT_BINARY_DIR}/include-private/${target}")
      file(REMOVE_RECURSE "${private_root}")
      get_filename_component(private_parent "${private_root}/${arg_FOLDER}" DIRECTORY)
      file(MAKE_DIRECTORY "${private_parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${arg_FOLDER}" "${private_root}/${arg_FOLDER}" SYMBOLIC)
      target_include_directories(${target} PRIVATE "${private_root}")
      set_property(TARGET ${target} PROPERTY QUORVANEL_PRIVATE_ROOT "${private_root}")
    endif()
  endif()
  foreach(header IN LISTS arg_HEADERS)
    file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    get_filename_component(parent "${root}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${root}/${name}" SYMBOLIC)
    set_property(TARGET ${target} APPEND PROPERTY QUORVANEL_HEADERS "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
  endforeach()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# Lets `consumer` (a test, a fuzz target) include the private headers of `library`, whose internals it
# exercises; it must link `library` too.
function(quorvanel_see_private_headers consumer library)
  get_target_property(private_root ${library} QUORVANEL_PRIVATE_ROOT)
  target_include_directories(${consumer} PRIVATE "${private_root}")
endfunction()

function(quorvanel_targets_below folder out)
  get_property(found DIRECTORY "${folder}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    quorvanel_targets_below("${subfolder}" more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Call once, at the end of the top-level CMakeLists.txt: gives every compiled target of the project
# its C library include check.
function(quorvanel_check_c_library_includes)
  quorvanel_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(headers ${target} QUORVANEL_HEADERS)
    get_target_property(linked ${target} LINK_LIBRARIES)
    set(files)
    foreach(file IN LISTS sources headers)
      if(NOT file OR NOT file MATCHES "\\.(c|cc|cpp|h|hpp)$")
        continue()
      endif()
      get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${source_dir}")
      if(NOT file MATCHES "^${PROJECT_BINARY_DIR}/")  # generated code is not ours to police
        list(APPEND files "${file}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    if(NOT linked)
      set(linked)
    endif()

    set(work "${PROJECT_BINARY_DIR}/c-library-includes")
    set(arguments "${work}/${target}.cmake")
    file(CONFIGURE OUTPUT "${arguments}" CONTENT
      "set(target \"${target}\")\nset(files \"${files}\")\nset(linked \"${linked}\")\n" @ONLY)
    add_custom_command(
      OUTPUT "${work}/${target}.checked"
      COMMAND ${CMAKE_COMMAND} -D "ARGUMENTS=${arguments}" -D "STAMP=${work}/${target}.checked"
        -P "${PROJECT_SOURCE_DIR}/cmake/CheckCLibraryIncludes.cmake"
      DEPENDS ${files} "${arguments}" "${PROJECT_SOURCE_DIR}/cmake/CheckCLibraryIncludes.cmake"
      COMMENT "Checking the C library headers that ${target} includes"
      VERBATIM)
    add_custom_target(${target}_c_library_includes DEPENDS "${work}/${target}.checked")
    add_dependencies(${target} ${target}_c_library_includes)
  endforeach()
endfunction()
