# pkgtool eds and lang compile text files into images the engine reads, and refuse bad
# input with a non-zero exit and no output file.
# Inputs: PKGTOOL (the tool), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expect_rc want)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL ${want})
    message(FATAL_ERROR "exit ${rc}, wanted ${want}: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# One named int: the 58-byte layout the data tree tests pin byte by byte.
file(WRITE ${WORK}/one.txt "A int 1\n")
expect_rc(0 ${PKGTOOL} eds ${WORK}/one.txt ${WORK}/one.eds)
file(SIZE ${WORK}/one.eds size)
if(NOT size EQUAL 58)
  message(FATAL_ERROR "one.eds is ${size} bytes, wanted 58")
endif()

file(WRITE ${WORK}/tree.txt "Mode group\n  Lives int 3\n  Name text \"Stage\"\n  - float 0.5\n")
expect_rc(0 ${PKGTOOL} eds ${WORK}/tree.txt ${WORK}/tree.eds)

file(WRITE ${WORK}/strings.txt "# comment\nMB_TITLE=Pellmora\nGREETING = Hello, %s!\\n\nUNICODE=café \\u00e9\n")
expect_rc(0 ${PKGTOOL} lang ${WORK}/strings.txt ${WORK}/strings.lang)
file(SIZE ${WORK}/strings.lang size)
if(size LESS 40)
  message(FATAL_ERROR "strings.lang is only ${size} bytes")
endif()

# Bad input: unknown kind, bad indentation, duplicate key, invalid UTF-8, missing file.
file(WRITE ${WORK}/bad1.txt "A bogus 1\n")
file(WRITE ${WORK}/bad2.txt "G group\n    A int 1\n  B int 2\n")
file(WRITE ${WORK}/bad3.txt "K=a\nK=b\n")
string(ASCII 195 lone_lead_byte)
file(WRITE ${WORK}/bad4.txt "K=${lone_lead_byte}\n")
expect_rc(1 ${PKGTOOL} eds ${WORK}/bad1.txt ${WORK}/bad1.eds)
expect_rc(1 ${PKGTOOL} eds ${WORK}/bad2.txt ${WORK}/bad2.eds)
expect_rc(1 ${PKGTOOL} lang ${WORK}/bad3.txt ${WORK}/bad3.lang)
expect_rc(1 ${PKGTOOL} lang ${WORK}/bad4.txt ${WORK}/bad4.lang)
expect_rc(1 ${PKGTOOL} eds ${WORK}/missing.txt ${WORK}/missing.eds)
expect_rc(2 ${PKGTOOL} eds ${WORK}/one.txt)
foreach(f bad1.eds bad2.eds bad3.lang bad4.lang missing.eds)
  if(EXISTS ${WORK}/${f})
    message(FATAL_ERROR "${f} was written for bad input")
  endif()
endforeach()

# utf16: a UTF-8 text as UTF-16LE behind FF FE; invalid UTF-8 refused with no file.
file(WRITE ${WORK}/credits.txt "AB\n")
expect_rc(0 ${PKGTOOL} utf16 ${WORK}/credits.txt ${WORK}/credits.utf16)
file(READ ${WORK}/credits.utf16 hex HEX)
if(NOT hex STREQUAL "fffe410042000a00")
  message(FATAL_ERROR "credits.utf16 is ${hex}, wanted fffe410042000a00")
endif()
file(WRITE ${WORK}/bad5.txt "ok\n${lone_lead_byte}\n")
expect_rc(1 ${PKGTOOL} utf16 ${WORK}/bad5.txt ${WORK}/bad5.utf16)
expect_rc(2 ${PKGTOOL} utf16 ${WORK}/credits.txt)
if(EXISTS ${WORK}/bad5.utf16)
  message(FATAL_ERROR "bad5.utf16 was written for bad input")
endif()
