# pdv_lotes(<out-var> <name> <apart-list-var> <sources>...)
# Groups <sources> into batch files of PDV_UNITY each (<name>_loteN.cpp in the
# current binary folder) and sets <out-var> to what the target compiles: the
# batch files and the files the list named in <apart-list-var> keeps apart.
# Compiling several files per compiler run parses and instruments the Qt and
# data-module headers once instead of once per file, which is most of a
# file's cost. Our own batch files rather than CMake's unity build: they
# include the files by their path under the source root, so the compiler
# cache finds them again from another clone.
function(pdv_lotes out name apart_var)
  set(_sources ${ARGN})
  if(NOT PDV_UNITY)
    set(${out} ${_sources} PARENT_SCOPE)
    return()
  endif()
  set(_compiled)
  foreach(_f ${${apart_var}})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_f})
      message(FATAL_ERROR "${name}: APART ${_f} is not a file of ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    list(APPEND _compiled ${CMAKE_CURRENT_SOURCE_DIR}/${_f})
  endforeach()
  set(_batch)
  set(_count 0)
  set(_n 0)
  foreach(_f ${_sources})
    if(${_f} IN_LIST _compiled)
      continue()
    endif()
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_f})
    string(APPEND _batch "#include \"${_rel}\"\n")
    math(EXPR _count "${_count} + 1")
    if(_count EQUAL PDV_UNITY)
      file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_lote${_n}.cpp CONTENT "${_batch}")
      list(APPEND _compiled ${CMAKE_CURRENT_BINARY_DIR}/${name}_lote${_n}.cpp)
      set(_batch)
      set(_count 0)
      math(EXPR _n "${_n} + 1")
    endif()
  endforeach()
  if(_count GREATER 0)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_lote${_n}.cpp CONTENT "${_batch}")
    list(APPEND _compiled ${CMAKE_CURRENT_BINARY_DIR}/${name}_lote${_n}.cpp)
  endif()
  # The grouped files stay in the target for the moc scan and the IDE, not
  # compiled on their own.
  foreach(_f ${_sources})
    if(NOT ${_f} IN_LIST _compiled)
      set_source_files_properties(${_f} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND _compiled ${_f})
    endif()
  endforeach()
  set(${out} ${_compiled} PARENT_SCOPE)
endfunction()

# Batched targets: a file included by a batch file counts as a header to GCC,
# which then warns about every type of an anonymous namespace it uses.
function(pdv_lotes_opcoes target)
  if(PDV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# pdv_module(<target> [DEPS <libs>...] [APART <files>...])
# One static library per source folder: every .cpp of the folder that calls it.
# A folder with no sources yet becomes an interface library, so that its
# dependants already link against it. APART lists the files compiled on their
# own because a helper of theirs has the name of another file's.
function(pdv_module target)
  cmake_parse_arguments(M "" "" "DEPS;APART" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_sources)
    pdv_lotes(_compiled ${target} M_APART ${_sources})
    add_library(${target} STATIC ${_compiled} ${_headers})
    pdv_lotes_opcoes(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# pdv_test(<name> [DEPS <libs>...] [FIXTURES <names>...] [APART <files>...] [COST <n>]
#          [GROUP <n>])
# One GoogleTest program per test folder: every .cpp of the folder. The cases
# of each suite run in CTest tests of up to GROUP cases each (default
# PDV_TESTES_POR_GRUPO; 1 for a test per case), which ctest -j spreads over
# the cores (cmake/GruposDeTestes.cmake).
# The sanitizer and Qt platform settings come from the support library's main.
# The files are compiled in batches (pdv_lotes); APART as for pdv_module.
# COST starts the program's tests before the others (ctest takes the costliest
# first where no earlier run's times are known, as in a fresh clone): a
# program of minute-long tests numbered last left the run a tail at low load.
function(pdv_test name)
  cmake_parse_arguments(T "" "COST;GROUP" "DEPS;FIXTURES;APART" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  if(NOT T_FIXTURES)
    set(T_FIXTURES template_db)
  endif()
  pdv_lotes(_compiled ${name} T_APART ${_sources})
  add_executable(${name} ${_compiled})
  target_link_libraries(${name} PRIVATE pdv_testsupport ${T_DEPS})
  pdv_lotes_opcoes(${name})
  if(NOT T_GROUP)
    set(T_GROUP ${PDV_TESTES_POR_GRUPO})
  endif()
  # Listed when ctest starts, from the program as built (no path of the
  # checkout on the compile lines: another checkout gets the objects back
  # from the compiler cache). The heaviest group took past 300 s on a
  # machine at load 60; the limit is each test's.
  set(_grupos ${CMAKE_CURRENT_BINARY_DIR}/${name}_grupos_include.cmake)
  string(CONCAT _conteudo
    "set(PDV_G_PROGRAMA [==[${name}]==])\n"
    "set(PDV_G_EXE [==[$<TARGET_FILE:${name}>]==])\n"
    "set(PDV_G_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
    "set(PDV_G_LISTA [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_grupos.cmake]==])\n"
    "set(PDV_G_POR_GRUPO ${T_GROUP})\n"
    "set(PDV_G_SEGUNDOS ${PDV_SEGUNDOS_POR_GRUPO})\n"
    "set(PDV_G_TEMPOS [==[${PROJECT_SOURCE_DIR}/tests/tempos_dos_casos.txt]==])\n"
    "set(PDV_G_LIMITE 600)\n"
    "include([==[${PROJECT_SOURCE_DIR}/cmake/GruposDeTestes.cmake]==])\n")
  file(GENERATE OUTPUT ${_grupos} CONTENT "${_conteudo}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_grupos})
  # The fixtures are set by a file of our own that ctest reads after the
  # discovered tests: a list given through PROPERTIES above reaches the tests
  # as its first name only (the others become property names), so a program
  # needing the database template and the server lost the server.
  set(_fixtures ${CMAKE_CURRENT_BINARY_DIR}/${name}_fixtures.cmake)
  # Each holds one of the cores ./pdv.sh test counts (its resource file); the
  # real-display scenes, which mostly wait, hold slots of their own.
  set(_custo "")
  if(T_COST)
    set(_custo " COST ${T_COST}")
  endif()
  file(WRITE ${_fixtures}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES FIXTURES_REQUIRED \"${T_FIXTURES}\"\n"
    "                       RESOURCE_GROUPS \"nucleos:1\"${_custo})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_fixtures})
  string(REPLACE ";" "," _lista "${T_FIXTURES}")
  set_property(GLOBAL APPEND PROPERTY PDV_FIXTURES_DOS_PROGRAMAS "${name}=${_lista}")
endfunction()
