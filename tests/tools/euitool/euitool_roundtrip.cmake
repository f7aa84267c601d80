# euitool compile makes the image the golden test pins; dump gives a description that
# compiles to the same bytes; bad input exits non-zero, names the line or the reader's
# reason, and writes nothing.
# Inputs: EUITOOL (the tool), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run want)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL ${want})
    message(FATAL_ERROR "exit ${rc}, wanted ${want}: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/menu.txt
"root Menu
widget Menu
  int count 3
  event onClick default=Go
    call Say \"hi\" 7
  widget Item
    text label \"A\"
  child Extra
  switch Item
widget Extra
")
run(0 ${EUITOOL} compile ${WORK}/menu.txt ${WORK}/menu.eui)
file(SIZE ${WORK}/menu.eui size)
if(NOT size EQUAL 1924)
  message(FATAL_ERROR "menu.eui is ${size} bytes, wanted 1924")
endif()

run(0 ${EUITOOL} dump ${WORK}/menu.eui)
file(WRITE ${WORK}/dumped.txt "${last_out}")
if(NOT last_out MATCHES "widget Item\n  text @[0-9A-F]+ \"A\"\n")
  message(FATAL_ERROR "unexpected dump:\n${last_out}")
endif()
run(0 ${EUITOOL} compile ${WORK}/dumped.txt ${WORK}/again.eui)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/menu.eui ${WORK}/again.eui RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the dump does not compile to the same bytes")
endif()

# A description error names its line.
file(WRITE ${WORK}/bad.txt "widget A\n  child Nobody\n")
run(1 ${EUITOOL} compile ${WORK}/bad.txt ${WORK}/bad.eui)
if(NOT last_err MATCHES "line 2: no record is named")
  message(FATAL_ERROR "unexpected message: ${last_err}")
endif()
# The reader's own refusals, with its reason.
file(WRITE ${WORK}/short.eui "")
run(1 ${EUITOOL} dump ${WORK}/short.eui)
if(NOT last_err MATCHES "shorter than its 20-byte header")
  message(FATAL_ERROR "unexpected message: ${last_err}")
endif()
file(WRITE ${WORK}/text.eui "this is no layout at all, only some words")
run(1 ${EUITOOL} dump ${WORK}/text.eui)
if(NOT last_err MATCHES "runs past the end")
  message(FATAL_ERROR "unexpected message: ${last_err}")
endif()
run(1 ${EUITOOL} dump ${WORK}/missing.eui)
run(1 ${EUITOOL} compile ${WORK}/missing.txt ${WORK}/missing.eui)
run(2 ${EUITOOL} compile ${WORK}/menu.txt)
run(2 ${EUITOOL})
foreach(f bad.eui missing.eui)
  if(EXISTS ${WORK}/${f})
    message(FATAL_ERROR "${f} was written for bad input")
  endif()
endforeach()
