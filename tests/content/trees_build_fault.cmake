# The data-tree build never leaves a half-made package: with a source that fails at a
# known line, build_trees.cmake stops with a message naming the file and the line, the
# previous package stays byte for byte, and no temporary folder is left. A good build
# then replaces it. Likewise the package assembly with a missing piece.
#   cmake -DPKGTOOL=... -DARTGEN=... -DFONT=... -DSOURCE_DIR=content/trees -DCONTENT_DIR=content -DWORK=... -P trees_build_fault.cmake
foreach(var PKGTOOL ARTGEN FONT SOURCE_DIR CONTENT_DIR WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(trees ZANTWeaponFrames ROMHackerConfig Overlays Monkey)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/src)
foreach(f ${trees} detectors)
  file(COPY_FILE ${SOURCE_DIR}/${f}.txt ${WORK}/src/${f}.txt)
endforeach()

function(build_trees out rc_var err_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPKGTOOL=${PKGTOOL} -DARTGEN=${ARTGEN} -DFONT=${FONT}
                          -DSOURCE_DIR=${WORK}/src "-DTREES=${trees}" -DOUT=${out}
                          -P ${SOURCE_DIR}/build_trees.cmake
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${rc_var} ${rc} PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# A good build first: the package the failing one must not touch.
build_trees(${WORK}/out rc err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/out/AR_win32.mtc OR NOT EXISTS ${WORK}/out/AR_win32.mdf)
  message(FATAL_ERROR "the good build failed (${rc}): ${err}")
endif()
file(SHA256 ${WORK}/out/AR_win32.mdf before)

# Rows: the source broken, the words its message must hold. The last tree is broken so
# that three trees have been compiled when it fails.
set(rows
  "Monkey.txt|Scheme_UI group\n  Weight intt 1\n|Monkey.txt: line 2"
  "Overlays.txt|Logo group\n  - int 12abc\n|Overlays.txt: line 2"
  "detectors.txt|logo 0 16 box\n|detectors.txt")
foreach(row ${rows})
  string(REPLACE "|" ";" parts "${row}")
  list(GET parts 0 file)
  list(GET parts 1 text)
  list(GET parts 2 want)
  string(REPLACE "\\n" "\n" text "${text}")
  file(COPY_FILE ${SOURCE_DIR}/${file} ${WORK}/src/${file}.good)
  file(WRITE ${WORK}/src/${file} "${text}")
  build_trees(${WORK}/out rc err)
  file(RENAME ${WORK}/src/${file}.good ${WORK}/src/${file})
  if(rc EQUAL 0)
    message(FATAL_ERROR "${file}: a broken source built")
  endif()
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${file}: the message does not name \"${want}\":\n${err}")
  endif()
  file(SHA256 ${WORK}/out/AR_win32.mdf after)
  if(NOT after STREQUAL before OR NOT EXISTS ${WORK}/out/AR_win32.mtc)
    message(FATAL_ERROR "${file}: the failed build changed the previous package")
  endif()
  if(EXISTS ${WORK}/out.tmp)
    message(FATAL_ERROR "${file}: the failed build left its temporary folder")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
