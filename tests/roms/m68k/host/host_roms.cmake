# The emulator host's test program (host_tone.s), assembled for NTSC and for PAL. Used by
# the game tests and the game benchmarks: target host_test_roms, folder HOST_TEST_ROM_DIR.
# The folder is set in every including directory; the rules are made once.
set(HOST_TEST_ROM_DIR ${PROJECT_BINARY_DIR}/host_roms)
include_guard(GLOBAL)

find_program(HOST_ROM_AS m68k-linux-gnu-as REQUIRED)
find_program(HOST_ROM_LD m68k-linux-gnu-ld REQUIRED)
find_program(HOST_ROM_OBJCOPY m68k-linux-gnu-objcopy REQUIRED)

set(HOST_ROM_SOURCE ${PROJECT_SOURCE_DIR}/tests/roms/m68k/host/host_tone.s)
set(HOST_ROM_INCLUDE ${PROJECT_SOURCE_DIR}/tests/roms/m68k)
set(HOST_TEST_ROMS)
foreach(variant ntsc pal)
  if(variant STREQUAL "pal")
    set(stem host_tone_pal)
    set(defs --defsym PAL=1)
  else()
    set(stem host_tone)
    set(defs)
  endif()
  add_custom_command(OUTPUT ${HOST_TEST_ROM_DIR}/${stem}.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HOST_TEST_ROM_DIR}
    COMMAND ${HOST_ROM_AS} -m68000 ${defs} -I ${HOST_ROM_INCLUDE} -o ${HOST_TEST_ROM_DIR}/${stem}.o ${HOST_ROM_SOURCE}
    COMMAND ${HOST_ROM_LD} -Ttext=0 -e 0 -o ${HOST_TEST_ROM_DIR}/${stem}.elf ${HOST_TEST_ROM_DIR}/${stem}.o
    COMMAND ${HOST_ROM_OBJCOPY} -O binary -j .text ${HOST_TEST_ROM_DIR}/${stem}.elf ${HOST_TEST_ROM_DIR}/${stem}.bin
    DEPENDS ${HOST_ROM_SOURCE} ${HOST_ROM_INCLUDE}/machine_start.inc
    COMMENT "Assembling host test program ${stem}"
    VERBATIM)
  list(APPEND HOST_TEST_ROMS ${HOST_TEST_ROM_DIR}/${stem}.bin)
endforeach()
add_custom_target(host_test_roms DEPENDS ${HOST_TEST_ROMS})
