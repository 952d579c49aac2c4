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

# The test programs whose tests start threads, or call library code that shares work out over
# threads (KvWorkers, the internet file's worker, the glows beside the layers): in a build with
# KV_TSAN their tests carry the label tsan instead of unit, and tools/tsan.sh builds and runs them.
set(KV_TSAN_TEST_PROGRAMS
  KvUtil2_tests KvApp_tests KvImage_tests KvFile2_tests KvGfxSpans_tests KvGfxLib2_tests KvText_tests
  KvPSStyles_tests KvPSHeadline_tests KvHost_tests)

# kv_test_program(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program, its tests registered with CTest under the label unit: the test program of
# a library, or one that has a program to itself because it replaces the allocation functions.
function(kv_test_program name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set(label unit)
  if(KV_TSAN AND name IN_LIST KV_TSAN_TEST_PROGRAMS)
    set(label tsan)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${KV_SOURCE_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label})
  # The tests are known only when CTest has listed them: the home is given to them by a script CTest
  # reads after the list (the discovery's PROPERTIES would split the list into words).
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_home.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"${KV_TEST_ENVIRONMENT}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# kv_optimise_test_sources(<dir>): every source in a tests/ folder of the tree, in the targets of
# <dir> and the folders below it, is compiled with the Release build's optimisation (-O3) in the
# default build (RelWithDebInfo, whose own level is -O2) too. Some of gcc's warnings come from its
# optimiser and show only at -O3: so the build's own warnings (errors in CI) cover the tests'
# sources, and tools/check-release need not compile them a second time. Optimisation changes no
# result (no fast-math, no contraction, see the top CMakeLists); the shipped sources and the
# benchmarks keep the build type's level. Called once, after every folder is added.
function(kv_optimise_test_sources dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(base ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX KV_SOURCE_DIR ${path} NORMALIZE in_tree)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE written)
      file(RELATIVE_PATH relative ${KV_SOURCE_DIR} ${path})
      if(in_tree AND NOT written AND relative MATCHES "(^|/)tests/")
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
          $<$<CONFIG:RelWithDebInfo>:-O3>)
      endif()
    endforeach()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    kv_optimise_test_sources(${folder})
  endforeach()
endfunction()
