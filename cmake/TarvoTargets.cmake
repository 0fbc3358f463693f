# One library per folder of src/. Sources are picked up by glob, so adding
# a class means adding its .h/.cpp pair and re-running cmake (CONFIGURE_DEPENDS does it).
#
# Static libraries, except in the sanitized tree: there each is a shared
# library, so that changing one source relinks one library rather than every
# test program, benchmark and tool (each sanitized program is over 100 MB).
# The objects compile once, into an object library; the shared library, and a
# static one for the programs that must link statically, are made from them.
set(TARVO_LIBRARIES "" CACHE INTERNAL "")
set(TARVO_STATIC_LIBRARIES "" CACHE INTERNAL "")
option(TARVO_SHARED_LIBS "Build our libraries as shared objects" ${TARVO_SANITIZE})
if(TARVO_SHARED_LIBS)
  # A program needs no new link when a shared library it uses changed.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

# The target whose compile flags a library's sources follow.
function(tarvo_library_compile_target out name)
  if(TARVO_SHARED_LIBS)
    set(${out} ${name}_objects PARENT_SCOPE)
  else()
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()

# Adds public dependencies to a library, in each of its forms: our libraries
# by name (tarvo_*), packages as imported targets.
function(tarvo_library_link name)
  if(NOT TARVO_SHARED_LIBS)
    target_link_libraries(${name} PUBLIC ${ARGN})
    return()
  endif()
  set(objects "")
  set(static "")
  foreach(d ${ARGN})
    if(d MATCHES "^tarvo_")
      list(APPEND objects ${d}_objects)
      list(APPEND static ${d}_static)
    else()
      list(APPEND objects ${d})
    endif()
  endforeach()
  # The object library takes the compile flags of what it uses; the shared and
  # static forms link the matching forms of our libraries.
  target_link_libraries(${name}_objects PUBLIC ${objects})
  target_link_libraries(${name} PUBLIC ${ARGN})
  target_link_libraries(${name}_static PUBLIC ${static})
endfunction()

function(tarvo_library name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.c)
  endif()
  if(NOT srcs)
    return()
  endif()
  if(TARVO_SHARED_LIBS)
    add_library(${name}_objects OBJECT ${srcs})
    set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # An object library linked directly gives its objects; reached through
    # another library, only its compile flags.
    add_library(${name} SHARED)
    target_link_libraries(${name} PUBLIC ${name}_objects)
    add_library(${name}_static STATIC)
    target_link_libraries(${name}_static PUBLIC ${name}_objects)
    set(TARVO_STATIC_LIBRARIES ${TARVO_STATIC_LIBRARIES} ${name}_static CACHE INTERNAL "")
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  tarvo_library_compile_target(compiled ${name})
  target_include_directories(${compiled} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set(deps "")
  foreach(d ${ARG_DEPS})
    if(TARGET ${d} OR NOT d MATCHES "^tarvo_")
      list(APPEND deps ${d})
    endif()
  endforeach()
  tarvo_library_link(${name} ${deps})
  tarvo_precompile_library(${compiled})
  set(TARVO_LIBRARIES ${TARVO_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()
