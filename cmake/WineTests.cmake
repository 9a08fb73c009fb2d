# Tests run the x86_64 build under 64-bit Wine (these kernels cannot run 32-bit code); the i686
# build compiles and links the same tests without running them. Every test process runs through
# tools/wine/run.sh with a private prefix, display and zh_CN locale kept under the build tree.
set(QH_WINE_STATE ${PROJECT_BINARY_DIR}/wine)
set(QH_RUN_TESTS OFF)
if(QH_TRIPLET STREQUAL "x86_64-w64-mingw32")
  set(QH_RUN_TESTS ON)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/wine/run.sh ${QH_WINE_STATE})
endif()

include(GoogleTest)

if(QH_RUN_TESTS)
  add_test(NAME wine_start COMMAND ${PROJECT_SOURCE_DIR}/tools/wine/start.sh ${QH_WINE_STATE}
           --hold-desktop $<TARGET_FILE:desktop_holder>)
  add_test(NAME wine_stop COMMAND ${PROJECT_SOURCE_DIR}/tools/wine/stop.sh ${QH_WINE_STATE})
  # HTTPS on https://localhost for the tests, with a test CA trusted in this prefix only.
  add_test(NAME wine_tls COMMAND ${PROJECT_SOURCE_DIR}/tools/wine/tls.sh ${QH_WINE_STATE})
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_tls PROPERTIES FIXTURES_SETUP wine DEPENDS wine_start TIMEOUT 120)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()

function(qh_register_tests target)
  if(NOT QH_RUN_TESTS)
    return()
  endif()
  gtest_add_tests(TARGET ${target} SOURCES ${ARGN} TEST_LIST tests)
  if(tests)
    # Generous: under a full parallel run a test process now and then waits a minute for the others.
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
  endif()
endfunction()
