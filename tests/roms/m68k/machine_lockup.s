| Lock-up test program: an access to the unmapped area at 0x900000 locks the bus, so the
| second marker is never written.
|
| Results (work RAM, big-endian words):
|   0xFF0000 0x1111 before the access
|   0xFF0002 0x2222 after it (must stay 0)

        .include "machine_start.inc"

        rom_vectors
        rom_header "16-BIT TEST LOCK"
        rom_region

start:  move.w  #0x2700,%sr
        move.w  #0x1111,0xFF0000
        move.w  0x900000,%d0
        move.w  #0x2222,0xFF0002
loop:   bra.s   loop
fault:  move.w  #0xDEAD,0xFF0000
        stop    #0x2700
