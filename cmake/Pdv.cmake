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

# pdv_test(<name> [DEPS <libs>...])
# One GoogleTest program per test folder: every .cpp of the folder. Each test
# case runs as its own CTest test so that ctest -j spreads them over the cores.
# The sanitizer and Qt platform settings come from the support library's main.
function(pdv_test name)
  cmake_parse_arguments(T "" "" "DEPS;FIXTURES" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  if(NOT T_FIXTURES)
    set(T_FIXTURES template_db)
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE pdv_testsupport ${T_DEPS})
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
