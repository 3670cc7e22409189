# pdv_module(<target> [DEPS <libs>...])
# One static library per source folder: every .cpp of the folder that calls it.
# A folder with no sources yet becomes an interface library, so that its
# dependants already link against it.
function(pdv_module target)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(_sources)
    add_library(${target} STATIC ${_sources} ${_headers})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS})
  endif()
endfunction()

# pdv_test(<name> [DEPS <libs>...] [FIXTURES <names>...] [APART <files>...])
# One GoogleTest program per test folder: every .cpp of the folder. Each test
# case runs as its own CTest test so that ctest -j spreads them over the cores.
# The sanitizer and Qt platform settings come from the support library's main.
# The files are compiled PDV_UNITY_TESTS at a time; APART lists the files
# compiled on their own because a helper of theirs has the name of another
# file's.
function(pdv_test name)
  cmake_parse_arguments(T "" "" "DEPS;FIXTURES;APART" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  if(NOT T_FIXTURES)
    set(T_FIXTURES template_db)
  endif()
  set(_compiled ${_sources})
  if(PDV_UNITY_TESTS)
    # Our own batch files rather than CMake's unity build: they include the
    # test files by their path under the source root, so the compiler cache
    # finds them again from another clone.
    set(_compiled)
    foreach(_f ${T_APART})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_f})
        message(FATAL_ERROR "pdv_test(${name}): APART ${_f} is not a file of ${CMAKE_CURRENT_SOURCE_DIR}")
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
      if(_count EQUAL PDV_UNITY_TESTS)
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
  endif()
  add_executable(${name} ${_compiled})
  target_link_libraries(${name} PRIVATE pdv_testsupport ${T_DEPS})
  if(PDV_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test file included by a batch file counts as a header to GCC, which
    # then warns about every fixture in an anonymous namespace.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${name} PRIVATE
    PDV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PDV_NFE_SCHEMAS_DIR="${PDV_NFE_SCHEMAS_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      FIXTURES_REQUIRED ${T_FIXTURES}
      TIMEOUT 300)
endfunction()
