# One static library per subsystem folder, made of every source in it that is not a test or a
# program entry, and one test program per folder, made of its *_test.cpp files. Each
# NAME_testprog.cpp becomes a small program NAME_testprog.exe beside the test program, for tests
# that need a second process. New modules need no CMake edits. Program entries (*_main.cpp) are
# left to the folder's own CMakeLists.
function(qh_glob out dir)
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# qh_subsystem_library(target [LIBS lib...])
function(qh_subsystem_library target)
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  qh_glob(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  list(FILTER srcs EXCLUDE REGEX "(_test|_testprog|_main)\\.cpp$")
  if(NOT srcs)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${arg_LIBS})
endfunction()

# qh_subsystem_tests(target [LIBS lib...]): the folder's *_test.cpp files as one GoogleTest program.
function(qh_subsystem_tests target)
  if(NOT QH_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} qh_test_main)
  file(GLOB progs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_testprog.cpp)
  foreach(prog ${progs})
    get_filename_component(name ${prog} NAME_WE)
    add_executable(${name} ${prog})
    target_link_libraries(${name} PRIVATE ${arg_LIBS})
    add_dependencies(${target} ${name})
  endforeach()
  qh_register_tests(${target} ${srcs})
endfunction()
