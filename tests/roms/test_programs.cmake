# Our own test programs: 68000 and Z80 assembly under tests/roms/, assembled at build time
# with Debian's cross binutils (binutils-m68k-linux-gnu, binutils-z80). Every folder whose
# tests or benchmarks run them includes this file; the first include finds the tools and
# assembles every program once into PELLMORA_TEST_PROGRAM_DIR:
#   tests/roms/m68k/*.s and m68k/machine/*.s  -> <stem>.bin, linked at 0 (.text only)
#   tests/roms/z80/machine_*.s                -> <stem>.z80, linked at 0
#   tests/roms/z80/cpm_selftest.s             -> cpm_selftest.com, linked at 0x100
# Users depend on the target pellmora_test_programs and read the programs from the folder
# (compile definitions such as M68K_ROM_DIR name it).
include_guard(GLOBAL)

set(PELLMORA_TEST_PROGRAM_DIR "${CMAKE_BINARY_DIR}/test_programs" CACHE INTERNAL
    "Folder of the assembled test programs")

# pellmora_find_cross_tool(VAR PROGRAM PACKAGE): the tool's path in VAR, or a configure
# error naming the Debian package that provides it.
function(pellmora_find_cross_tool var program package)
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR
      "${program} not found: the test programs under tests/roms are assembled with it. "
      "Install the Debian package ${package} (./setup installs it).")
  endif()
endfunction()

pellmora_find_cross_tool(PELLMORA_M68K_AS m68k-linux-gnu-as binutils-m68k-linux-gnu)
pellmora_find_cross_tool(PELLMORA_M68K_LD m68k-linux-gnu-ld binutils-m68k-linux-gnu)
pellmora_find_cross_tool(PELLMORA_M68K_OBJCOPY m68k-linux-gnu-objcopy binutils-m68k-linux-gnu)
pellmora_find_cross_tool(PELLMORA_Z80_AS z80-unknown-coff-as binutils-z80)
pellmora_find_cross_tool(PELLMORA_Z80_LD z80-unknown-coff-ld binutils-z80)
pellmora_find_cross_tool(PELLMORA_Z80_OBJCOPY z80-unknown-coff-objcopy binutils-z80)

# pellmora_assemble_test_program(OUTVAR SOURCE CPU m68k|z80 [ORIGIN addr] [SUFFIX .ext]
#                                [INCLUDE_DIR dir] [DEPENDS file...])
# Adds the build rule of one program: SOURCE assembled, linked at ORIGIN (default 0) and
# turned into a flat binary PELLMORA_TEST_PROGRAM_DIR/<stem><SUFFIX> (default .bin for the
# 68000, .z80 for the Z80), whose path is stored in OUTVAR.
function(pellmora_assemble_test_program outvar src)
  cmake_parse_arguments(P "" "CPU;ORIGIN;SUFFIX;INCLUDE_DIR" "DEPENDS" ${ARGN})
  if(NOT P_ORIGIN)
    set(P_ORIGIN 0)
  endif()
  get_filename_component(stem ${src} NAME_WE)
  set(dir ${PELLMORA_TEST_PROGRAM_DIR})
  set(obj ${dir}/${stem}.${P_CPU}.o)
  set(elf ${dir}/${stem}.${P_CPU}.elf)
  if(P_CPU STREQUAL "m68k")
    if(NOT P_SUFFIX)
      set(P_SUFFIX .bin)
    endif()
    set(as ${PELLMORA_M68K_AS} -m68000)
    if(P_INCLUDE_DIR)
      list(APPEND as -I ${P_INCLUDE_DIR})
    endif()
    set(ld ${PELLMORA_M68K_LD} -Ttext=${P_ORIGIN} -e ${P_ORIGIN})
    set(objcopy ${PELLMORA_M68K_OBJCOPY} -O binary -j .text)
  elseif(P_CPU STREQUAL "z80")
    if(NOT P_SUFFIX)
      set(P_SUFFIX .z80)
    endif()
    set(as ${PELLMORA_Z80_AS})
    set(ld ${PELLMORA_Z80_LD} -Ttext=${P_ORIGIN})
    set(objcopy ${PELLMORA_Z80_OBJCOPY} -O binary)
  else()
    message(FATAL_ERROR "pellmora_assemble_test_program: CPU must be m68k or z80, not '${P_CPU}'")
  endif()
  set(bin ${dir}/${stem}${P_SUFFIX})
  add_custom_command(OUTPUT ${bin}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${as} -o ${obj} ${src}
    COMMAND ${ld} -o ${elf} ${obj}
    COMMAND ${objcopy} ${elf} ${bin}
    DEPENDS ${src} ${P_DEPENDS}
    COMMENT "Assembling test program ${stem}${P_SUFFIX}"
    VERBATIM)
  set(${outvar} ${bin} PARENT_SCOPE)
endfunction()

set(_roms ${PROJECT_SOURCE_DIR}/tests/roms)
set(_programs)
file(GLOB _m68k_sources CONFIGURE_DEPENDS ${_roms}/m68k/*.s ${_roms}/m68k/machine/*.s)
file(GLOB _m68k_includes CONFIGURE_DEPENDS ${_roms}/m68k/*.inc)
foreach(src ${_m68k_sources})
  pellmora_assemble_test_program(bin ${src} CPU m68k INCLUDE_DIR ${_roms}/m68k DEPENDS ${_m68k_includes})
  list(APPEND _programs ${bin})
endforeach()
file(GLOB _z80_sources CONFIGURE_DEPENDS ${_roms}/z80/machine_*.s)
foreach(src ${_z80_sources})
  pellmora_assemble_test_program(bin ${src} CPU z80)
  list(APPEND _programs ${bin})
endforeach()
pellmora_assemble_test_program(bin ${_roms}/z80/cpm_selftest.s CPU z80 ORIGIN 0x100 SUFFIX .com)
list(APPEND _programs ${bin})
add_custom_target(pellmora_test_programs DEPENDS ${_programs})
