# Read by ctest when it starts (a test include file of pdv_test): lists a
# GoogleTest program's cases and gives ctest one test per group of cases of
# a suite. A process per case spent most of the suite's processor time
# starting the sanitized program and the embedded engine (one program: 866 s
# of processor per case, 128 s as one process), which on a busy machine was
# what the run waited for.
#
# Set by the include file: PDV_G_PROGRAMA (the program's name), PDV_G_EXE,
# PDV_G_DIR (its working folder), PDV_G_LISTA (the tests' file this writes),
# PDV_G_POR_GRUPO (cases per group; 1 is a test per case), PDV_G_SEGUNDOS
# (a group's seconds on a quiet machine, as PDV_G_TEMPOS gives them: the
# slow cases' seconds in a run, one "seconds<tab>Suite.Case" a line; a case
# not there counts 1 s) and PDV_G_LIMITE (each test's time limit, s).

if(NOT EXISTS "${PDV_G_EXE}")
  # Not built: a test that fails saying so, as a missing program would.
  add_test("${PDV_G_PROGRAMA}_NAO_COMPILADO" "${PDV_G_EXE}")
  set(${PDV_G_PROGRAMA}_TESTS "${PDV_G_PROGRAMA}_NAO_COMPILADO")
  return()
endif()

if(NOT EXISTS "${PDV_G_LISTA}" OR "${PDV_G_EXE}" IS_NEWER_THAN "${PDV_G_LISTA}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${PDV_G_LISTA}"
   OR "${CMAKE_PARENT_LIST_FILE}" IS_NEWER_THAN "${PDV_G_LISTA}"
   OR "${PDV_G_TEMPOS}" IS_NEWER_THAN "${PDV_G_LISTA}")
  execute_process(COMMAND "${PDV_G_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${PDV_G_DIR}"
                  TIMEOUT 120
                  OUTPUT_VARIABLE _saida
                  ERROR_VARIABLE _erros
                  RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${PDV_G_EXE} --gtest_list_tests: ${_rc}\n${_saida}\n${_erros}")
  endif()
  # Brackets in names would end the bracket arguments below.
  string(REPLACE "[" "<" _saida "${_saida}")
  string(REPLACE "]" ">" _saida "${_saida}")
  string(REPLACE ";" "," _saida "${_saida}")
  string(REPLACE "\n" ";" _linhas "${_saida}")

  set(_suites)
  set(_suite "")
  foreach(_l IN LISTS _linhas)
    # "Suite." or "Suite.  # TypeParam = ...", then "  Caso" or
    # "  Caso  # GetParam() = ...".
    string(REGEX REPLACE "  #.*$" "" _l "${_l}")
    if(_l MATCHES "^([^ ].*)\\.$")
      set(_suite "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${_suite}" _id)
      set(_casos_${_id})
      list(APPEND _suites "${_suite}")
    elseif(_l MATCHES "^  ([^ ]+)$" AND NOT _suite STREQUAL "")
      set(_caso "${CMAKE_MATCH_1}")
      # Helpers that other tests start as child processes.
      if(_caso MATCHES "^DISABLED_" OR _suite MATCHES "^DISABLED_|/DISABLED_")
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "${_suite}" _id)
      list(APPEND _casos_${_id} "${_suite}.${_caso}")
    endif()
  endforeach()

  if(EXISTS "${PDV_G_TEMPOS}")
    file(STRINGS "${PDV_G_TEMPOS}" _tempos REGEX "^[0-9]+\t")
    foreach(_l IN LISTS _tempos)
      if(_l MATCHES "^([0-9]+)\t(.+)$")
        string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_2}" _id)
        set(_s_${_id} ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()

  # Each suite's cases in order, a group closed when the next case would
  # take it past its seconds or its number of cases. Its seconds are its
  # COST: in a fresh clone ctest starts the longest first, and the run does
  # not end on one started last.
  set(_texto "")
  set(_nomes)
  foreach(_suite IN LISTS _suites)
    string(MAKE_C_IDENTIFIER "${_suite}" _id)
    set(_grupos)
    set(_custos)
    set(_grupo)
    set(_soma 0)
    set(_conta 0)
    foreach(_c IN LISTS _casos_${_id})
      string(MAKE_C_IDENTIFIER "${_c}" _cid)
      set(_s 1)
      if(DEFINED _s_${_cid})
        set(_s ${_s_${_cid}})
      endif()
      math(EXPR _depois "${_soma} + ${_s}")
      if(_conta GREATER 0 AND (_conta EQUAL PDV_G_POR_GRUPO OR _depois GREATER PDV_G_SEGUNDOS))
        string(REPLACE ";" ":" _grupo "${_grupo}")
        list(APPEND _grupos "${_grupo}")
        list(APPEND _custos ${_soma})
        set(_grupo)
        set(_soma 0)
        set(_conta 0)
      endif()
      list(APPEND _grupo "${_c}")
      math(EXPR _soma "${_soma} + ${_s}")
      math(EXPR _conta "${_conta} + 1")
    endforeach()
    if(_conta EQUAL 0)
      continue()
    endif()
    string(REPLACE ";" ":" _grupo "${_grupo}")
    list(APPEND _grupos "${_grupo}")
    list(APPEND _custos ${_soma})
    list(LENGTH _grupos _partes)
    set(_parte 1)
    foreach(_filtro IN LISTS _grupos)
      math(EXPR _k "${_parte} - 1")
      list(GET _custos ${_k} _custo)
      if(NOT _filtro MATCHES ":" AND _partes EQUAL 1)
        set(_nome "${_filtro}")
      elseif(_partes EQUAL 1)
        set(_nome "${_suite}")
      else()
        set(_nome "${_suite}.parte${_parte}de${_partes}")
      endif()
      string(APPEND _texto
        "add_test([==[${_nome}]==] [==[${PDV_G_EXE}]==] [==[--gtest_filter=${_filtro}]==])\n"
        "set_tests_properties([==[${_nome}]==] PROPERTIES WORKING_DIRECTORY [==[${PDV_G_DIR}]==] TIMEOUT ${PDV_G_LIMITE} COST ${_custo})\n")
      list(APPEND _nomes "${_nome}")
      math(EXPR _parte "${_parte} + 1")
    endforeach()
  endforeach()
  string(APPEND _texto "set(${PDV_G_PROGRAMA}_TESTS [==[${_nomes}]==])\n")
  file(WRITE "${PDV_G_LISTA}" "${_texto}")
endif()
include("${PDV_G_LISTA}")
