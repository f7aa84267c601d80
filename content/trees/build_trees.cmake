# Builds the data-tree package into OUT: each tree source SOURCE_DIR/<tree>.txt compiled
# by PKGTOOL into Scripts/<tree>.eds, the detector images of detectors.txt drawn by ARTGEN
# into Detectors/, the folder packed into AR_win32 and kept beside it as loose/. Everything
# is made in OUT.tmp and renamed into place only when every step succeeded; a failing
# step stops the build with the tool's message (which names the source file and line).
#   cmake -DPKGTOOL=... -DARTGEN=... -DFONT=... -DSOURCE_DIR=... -DTREES=a;b -DOUT=... -P build_trees.cmake
foreach(var PKGTOOL ARTGEN FONT SOURCE_DIR TREES OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_trees.cmake: ${var} is not set")
  endif()
endforeach()

set(work ${OUT}.tmp)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/folder/Scripts ${work}/package)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE ${work})
    # The tool's own lines as they stand (a fatal message would rewrap them).
    message(NOTICE "${err}${out}")
    message(FATAL_ERROR "${what} failed (exit ${rc})")
  endif()
endfunction()

foreach(tree ${TREES})
  run("compiling ${SOURCE_DIR}/${tree}.txt" ${PKGTOOL} eds ${SOURCE_DIR}/${tree}.txt ${work}/folder/Scripts/${tree}.eds)
endforeach()
run("drawing ${SOURCE_DIR}/detectors.txt" ${ARTGEN} --font ${FONT} ${SOURCE_DIR}/detectors.txt ${work}/folder/Detectors)
# artgen's marker is not part of the package.
file(REMOVE ${work}/folder/Detectors/.made-by-artgen)
run("packing the data trees" ${PKGTOOL} pack ${work}/folder ${work}/package/AR_win32)
file(RENAME ${work}/folder ${work}/package/loose)

file(REMOVE_RECURSE ${OUT})
file(RENAME ${work}/package ${OUT})
file(REMOVE_RECURSE ${work})
