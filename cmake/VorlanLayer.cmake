# SPDX-License-Identifier: MIT
# vorlan_layer(<target> <folder under src> [<layer it builds on>])
#
# Every .cpp of src/<folder> goes into the static library <target>. A source
# named *_ssse3.cpp, *_avx2.cpp, *_avx512.cpp, *_gfni.cpp, *_pclmul.cpp or
# *_vpclmul.cpp (carry-less multiply on 128- or 512-bit registers) is compiled with
# the flags of that instruction set only, so the binary still runs on any
# x86-64 and the kernel is chosen at run time. On any other target those
# sources get no flags: each compiles to nothing (or a null kernel) and the
# portable kernels are the ones dispatched.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(VORLAN_X86_64 ON)
else()
  set(VORLAN_X86_64 OFF)
endif()

function(vorlan_layer target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    if(ARGN)
      target_link_libraries(${target} INTERFACE ${ARGN})
    endif()
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARGN} Threads::Threads)
  if(NOT VORLAN_X86_64)
    return()
  endif()
  foreach(source IN LISTS sources)
    if(source MATCHES "_ssse3\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mssse3")
    elseif(source MATCHES "_avx2\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx2")
    elseif(source MATCHES "_avx512\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mavx512vl")
    elseif(source MATCHES "_pclmul\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mpclmul;-msse4.1")
    elseif(source MATCHES "_vpclmul\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mvpclmulqdq;-mpclmul;-msse4.1;-mavx512f;-mavx512bw;-mavx512vl")
    elseif(source MATCHES "_gfni\\.cpp$")
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "-mgfni;-mavx512f;-mavx512bw;-mavx512vl;-mavx2")
    endif()
  endforeach()
endfunction()
