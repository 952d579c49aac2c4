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

# Every test runs with a home folder of the build's own (build/test-home), never the developer's:
# the settings the registry keeps (~/.config/kvregistry), the font name cache and the Compose cache
# (~/.cache/lumvero), fontconfig's cache and the documents folders all land there. The variables
# that would name other folders than the home's are unset, so the home alone decides. A test that
# needs a folder to itself still sets its own (and most do). tools/tests/test_home_test.py holds
# every registered test to this.
set(KV_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${KV_TEST_HOME})
set(KV_TEST_ENVIRONMENT
  HOME=set:${KV_TEST_HOME}
  XDG_CONFIG_HOME=unset: XDG_CACHE_HOME=unset: XDG_DATA_HOME=unset:
  XDG_DOCUMENTS_DIR=unset: XDG_DESKTOP_DIR=unset:
  KV_REGISTRY_DIR=unset: KV_FONT_NAME_CACHE=unset: XCOMPOSECACHE=unset:)

# kv_isolate_directory_tests(): gives the tests add_test registered in the calling folder so far
# the home above. Called at the end of each CMakeLists that registers tests of its own (the test
# programs of kv_test_program have it already).
function(kv_isolate_directory_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT_MODIFICATION "${KV_TEST_ENVIRONMENT}")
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
  # The tests are known only when CTest has listed them: the home is given to them by a script CTest
  # reads after the list (the discovery's PROPERTIES would split the list into words).
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_home.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"${KV_TEST_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
