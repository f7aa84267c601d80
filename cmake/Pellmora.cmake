# Project-wide compile settings and the helpers that make test and benchmark programs.

add_library(pellmora_options INTERFACE)
target_compile_options(pellmora_options INTERFACE -Wall -Wextra -Wshadow)
if(PELLMORA_WERROR)
  # CI (`./setup test`): any warning fails the build.
  target_compile_options(pellmora_options INTERFACE -Werror)
endif()
target_include_directories(pellmora_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(pellmora_options INTERFACE
  PELLMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# PM_ASSERT (foundation/debug/assert.h) is on in Debug and sanitizer builds.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR PELLMORA_SANITIZE OR PELLMORA_TSAN)
  target_compile_definitions(pellmora_options INTERFACE PELLMORA_ASSERTS=1)
endif()

# The heap backend, carried by `foundation` (and the global operator new). Sanitizer builds
# serve the heaps from the system allocator (PELLMORA_SYSTEM_HEAP) so the sanitizer sees
# every block. The project's own allocator still runs under the address sanitizer, with its
# free areas and tags poisoned: in its own tests, and in the tests linked with
# `foundation_real_heaps` (foundation/CMakeLists.txt), which leaves this out.
add_library(pellmora_heap_backend INTERFACE)
if(PELLMORA_SANITIZE OR PELLMORA_TSAN)
  target_compile_definitions(pellmora_heap_backend INTERFACE PELLMORA_SYSTEM_HEAP=1)
endif()

if(PELLMORA_SANITIZE)
  # Address and undefined-behaviour sanitizers.
  target_compile_options(pellmora_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pellmora_options INTERFACE -fsanitize=address,undefined)
endif()
if(PELLMORA_TSAN)
  target_compile_options(pellmora_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(pellmora_options INTERFACE -fsanitize=thread)
endif()

find_package(Threads REQUIRED)

# pellmora_gcc_options(TARGET VISIBILITY OPTIONS...): compile options only GCC knows, left
# out for other compilers so that they can still configure and build.
function(pellmora_gcc_options target visibility)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} ${visibility} ${ARGN})
  endif()
endfunction()

# pellmora_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest binary registered as one CTest test (cheap under the sanitizers).
# Tests labelled tsan are also built by the target `pellmora_tsan_tests`, which the
# thread-sanitizer pass of `./setup test` builds and runs (`ctest -L tsan`).
function(pellmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pellmora_options pellmora_test_support ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    LABELS "${T_LABELS}"
    ENVIRONMENT "PELLMORA_TESTDATA=${PELLMORA_TESTDATA_DIR}")
  if("tsan" IN_LIST T_LABELS)
    if(NOT TARGET pellmora_tsan_tests)
      add_custom_target(pellmora_tsan_tests)
    endif()
    add_dependencies(pellmora_tsan_tests ${name})
  endif()
endfunction()

# pellmora_gl_test(NAME SOURCES ... LIBS ... [LABELS ...])
# A test that draws, labelled gl: Mesa's llvmpipe with DISPLAY unset (the same pixels
# everywhere), no shader cache, two rasteriser threads (many GL tests run side by side);
# SDL windows on SDL's offscreen driver. Driver leaks are suppressed by library name.
function(pellmora_gl_test name)
  pellmora_test(${name} ${ARGN})
  set_property(TEST ${name} APPEND PROPERTY LABELS gl)
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    "LIBGL_ALWAYS_SOFTWARE=1" "MESA_SHADER_CACHE_DISABLE=true" "LP_NUM_THREADS=2" "SDL_VIDEODRIVER=offscreen"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/platform/gfx/gl_driver_leaks.supp")
  set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")
endfunction()

# pellmora_bench(NAME SOURCES ... LIBS ...)
# One Google Benchmark program, also registered as the CTest test bench_NAME (label
# bench): it runs every benchmark once for a minimal time with PELLMORA_BENCH_SMOKE=1
# (bench/support/bench_smoke.h), so a benchmark that crashes fails the test command.
# Benchmarks are built only without the sanitizers, so the smoke runs are too.
function(pellmora_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE pellmora_options ${B_LIBS} benchmark::benchmark Threads::Threads)
  # Google Benchmark 1.7 takes the minimal time as plain seconds (no unit suffix).
  add_test(NAME bench_${name} COMMAND ${name} --benchmark_min_time=0.01 --benchmark_color=false)
  set_tests_properties(bench_${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    LABELS bench
    ENVIRONMENT "PELLMORA_BENCH_SMOKE=1;PELLMORA_TESTDATA=${PELLMORA_TESTDATA_DIR}")
endfunction()

# External test vectors (read-only, outside the repository).
if(DEFINED ENV{PELLMORA_TESTDATA})
  set(PELLMORA_TESTDATA_DIR "$ENV{PELLMORA_TESTDATA}")
else()
  get_filename_component(PELLMORA_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" ABSOLUTE)
endif()
