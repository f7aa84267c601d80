/* Fixed-size types of the demo cartridge (the compiler's freestanding headers). */
#ifndef PELLMORA_CARTRIDGE_TYPES_H
#define PELLMORA_CARTRIDGE_TYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;

#if !defined(__cplusplus)
void* memcpy(void* dst, const void* src, size_t n); /* main.c */
void* memset(void* dst, int c, size_t n);           /* crt0.S */
#endif

#endif
