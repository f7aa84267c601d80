# Project-wide compile settings and helpers.

add_library(pellmora_options INTERFACE)
target_compile_options(pellmora_options INTERFACE -Wall -Wextra)
target_include_directories(pellmora_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(pellmora_options INTERFACE
  PELLMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# PM_ASSERT (foundation/debug/assert.h) is on in Debug and sanitizer builds.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR PELLMORA_SANITIZE OR PELLMORA_TSAN)
  target_compile_definitions(pellmora_options INTERFACE PELLMORA_ASSERTS=1)
endif()

if(PELLMORA_SANITIZE)
  # The heaps fall back to the system allocator so the sanitizer sees every block.
  target_compile_definitions(pellmora_options INTERFACE PELLMORA_SYSTEM_HEAP=1)
  target_compile_options(pellmora_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pellmora_options INTERFACE -fsanitize=address,undefined)
endif()
if(PELLMORA_TSAN)
  target_compile_definitions(pellmora_options INTERFACE PELLMORA_SYSTEM_HEAP=1)
  target_compile_options(pellmora_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(pellmora_options INTERFACE -fsanitize=thread)
endif()

find_package(Threads REQUIRED)

# pellmora_test(NAME SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest binary registered as one CTest test (cheap under the sanitizers).
function(pellmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pellmora_options pellmora_test_support ${T_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    LABELS "${T_LABELS}"
    ENVIRONMENT "PELLMORA_TESTDATA=${PELLMORA_TESTDATA_DIR}")
  # Tests labelled tsan are also built by `pellmora_tsan_tests`, the thread-sanitizer pass.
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
function(pellmora_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE pellmora_options ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# External test vectors (read-only, outside the repository).
if(DEFINED ENV{PELLMORA_TESTDATA})
  set(PELLMORA_TESTDATA_DIR "$ENV{PELLMORA_TESTDATA}")
else()
  get_filename_component(PELLMORA_TESTDATA_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata" ABSOLUTE)
endif()
