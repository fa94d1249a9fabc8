# Shared settings and helper functions for the library's subsystem targets.

set(KIV_WARNINGS -Wall -Wextra)

# The subsystem directories, in dependency order. src/library and tests/ both hold one
# folder per subsystem; a folder without a CMakeLists.txt is not built yet.
set(KIV_SUBSYSTEM_DIRS
  core
  platform
  protocol
  link
  parameters
  parameters/firmware
  externals/zarn
  session
  acquisition
  binding)

macro(kiv_add_subsystem_dirs)
  foreach(_dir IN LISTS KIV_SUBSYSTEM_DIRS)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endmacro()

if(KIV_SANITIZE)
  string(REPLACE "," ";" _kiv_sanitizers "${KIV_SANITIZE}")
  add_compile_options(-fsanitize=${KIV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KIV_SANITIZE})
endif()

# kiv_add_subsystem(NAME [SOURCES ...] [DEPENDS ...])
# One static library per subsystem directory; the shared library takes them whole.
# Without SOURCES, every .cpp in the calling directory is taken.
function(kiv_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src/library>)
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_compile_definitions(${name} PRIVATE KIV_BUILDING_LIBRARY)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KIV_SUBSYSTEMS ${name})
endfunction()

# kiv_add_test(NAME SOURCES ... [LIBS ...] [NETNS] [LABELS label] [TIMEOUT s])
# A GoogleTest executable registered with CTest. NETNS runs every test of it inside a
# private network namespace with only loopback up (tests/support/run_in_netns.sh).
# The label "tsan" puts its tests into the ThreadSanitizer stage of scripts/test.sh.
function(kiv_add_test name)
  cmake_parse_arguments(ARG "NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The slowest tests take about 9 s, under the sanitizers too (the Zarn crash test, which
  # compresses, up to 17 s on a busy machine); 30 s leaves room for a loaded machine and
  # still makes a hang fail fast.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 30)
  endif()
  if(ARG_NETNS)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/support/run_in_netns.sh)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # gtest_discover_tests passes one value per property, so a test has one label.
  list(GET ARG_LABELS 0 _label)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${_label})
endfunction()

# kiv_add_benchmark(NAME SOURCES ... [LIBS ...])
function(kiv_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kiv_add_fuzzer(NAME SOURCES ... [LIBS ...]): a libFuzzer target; its seed corpus lives
# in fuzz/corpus/<NAME>.
function(kiv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY KIV_FUZZERS ${name})
endfunction()

if(KIV_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
