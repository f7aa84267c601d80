/* Demo cartridge memory: ROM from 0 (vectors, header at 0x100, code, constants, the .data
 * image), RAM for .data and .bss from 0xFF0200 up to the stack's reserve; the stack grows
 * down from 0xFFEF00, the first object slot. */
OUTPUT_FORMAT("elf32-m68k")
OUTPUT_ARCH(m68k)
ENTRY(_start)

MEMORY {
  rom (rx) : ORIGIN = 0x000000, LENGTH = 0x100000
  ram (rw) : ORIGIN = 0xFF0200, LENGTH = 0xFFE000 - 0xFF0200
}

SECTIONS {
  .text : {
    KEEP(*(.vectors))
    . = 0x100;
    KEEP(*(.header))
    . = 0x200;
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(2);
  } > rom

  .data : ALIGN(2) {
    _data_start = .;
    *(.data .data.*)
    . = ALIGN(2);
    _data_end = .;
  } > ram AT > rom
  _data_load = LOADADDR(.data);
  _rom_end = LOADADDR(.data) + SIZEOF(.data);

  .bss (NOLOAD) : ALIGN(2) {
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    _bss_end = .;
  } > ram

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.debug*) }
}

ASSERT(_bss_end <= 0xFFE000, "cartridge variables reach into the stack reserve")
