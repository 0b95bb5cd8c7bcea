# Registers the GoogleTest cases of `target` with CTest, each with a time-out,
# so that a case that hangs fails on its own instead of stalling the suite.
# TIMEOUT: seconds a case may take (default 300, room for the sanitizer build).
function(wa_add_gtests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# The unit tests of a folder: its tests/*_test.cpp in one executable `target`,
# linked with the libraries that follow, the support library and GoogleTest's
# main, every case registered as above.
function(wa_add_test_folder target)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} test_support GTest::gtest_main)
  wa_add_gtests(${target})
endfunction()
