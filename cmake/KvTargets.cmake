# kv_library(NAME <target> [DEPS <targets...>] [SOURCES_EXTRA <files...>])
# One static library from every .cpp in the calling folder (tests/ excluded),
# and, when tests/ holds .cpp files, one test program <target>_tests.
function(kv_library)
  cmake_parse_arguments(KV "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${KV_NAME} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(${KV_NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${KV_NAME} ${scope} ${KV_SOURCE_DIR} ${KV_SOURCE_DIR}/KvLib2)
  if(KV_DEPS)
    target_link_libraries(${KV_NAME} ${scope} ${KV_DEPS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    kv_test_program(${KV_NAME}_tests SOURCES ${tests} LIBS ${KV_NAME} ${KV_TEST_DEPS})
    target_compile_definitions(${KV_NAME}_tests PRIVATE
      KV_SOURCE_DIR="${KV_SOURCE_DIR}" KV_TESTDATA_DIR="${KV_TESTDATA_DIR}")
  endif()
endfunction()

# kv_test_program(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program, its tests registered with CTest under the label unit: the test program of
# a library, or one that has a program to itself because it replaces the allocation functions.
function(kv_test_program name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${KV_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit)
endfunction()
