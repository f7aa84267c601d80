# The package assembly never leaves a half-made package: a pack that fails after writing
# the table (a stand-in pkgtool that does just that) stops the step with pkgtool's exit
# code, the previous package stays byte for byte, and no temporary folder is left. A
# good pack then replaces it.
#   cmake -DPKGTOOL=... -DPACKAGE_CMAKE=content/package.cmake -DWORK=... -P package_build_fault.cmake
foreach(var PKGTOOL PACKAGE_CMAKE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
# The smallest content tree the assembly copies from.
foreach(dir content/UI content/Lang content/Audio content/FMV content/ROMs atlases/TexturesUI fonts/Fonts fonts/ImagesFonts
            Shaders trees/Scripts)
  file(MAKE_DIRECTORY ${WORK}/${dir})
endforeach()
file(WRITE ${WORK}/content/UI/ZV_TheGame.eui "layout")
file(WRITE ${WORK}/content/Lang/eng "strings")
file(WRITE ${WORK}/content/Audio/bank.bank "bank")
file(WRITE ${WORK}/content/FMV/logo.ivf "movie")
file(WRITE ${WORK}/content/ROMs/E58TT983D "state")
file(WRITE ${WORK}/atlases/TexturesUI/TexturesUI.atf "atlas")
file(WRITE ${WORK}/fonts/Fonts/QuixExt.eff "font")
file(WRITE ${WORK}/fonts/ImagesFonts/QuixExt_0_0.png "page")
file(WRITE ${WORK}/Shaders/prog_color.vsh "shader")
file(WRITE ${WORK}/trees/Scripts/Monkey.eds "tree")
file(WRITE ${WORK}/rom.bin "rom")
file(WRITE ${WORK}/project.ini "ROM pellmora_demo\n")
# pack <folder> <prefix>: the table, then a failure before the data.
file(WRITE ${WORK}/halfpack.sh "#!/bin/sh\necho half > \"$3.mtc\"\necho 'halfpack: out of space' >&2\nexit 1\n")
file(CHMOD ${WORK}/halfpack.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(assemble tool rc_var err_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTAGE=${WORK}/stage -DCONTENT=${WORK}/content -DATLASES=${WORK}/atlases
                          -DFONTS=${WORK}/fonts -DSHADERS=${WORK}/Shaders -DROM=${WORK}/rom.bin
                          -DPROJECT_INI=${WORK}/project.ini -DTREES=${WORK}/trees -DOUT=${WORK}/package
                          -DPKGTOOL=${tool} -P ${PACKAGE_CMAKE}
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${rc_var} ${rc} PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

assemble(${PKGTOOL} rc err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/package/AR_win32.mtc OR NOT EXISTS ${WORK}/package/AR_win32.mdf)
  message(FATAL_ERROR "the good assembly failed (${rc}): ${err}")
endif()
file(SHA256 ${WORK}/package/AR_win32.mtc table_before)
file(SHA256 ${WORK}/package/AR_win32.mdf data_before)

assemble(${WORK}/halfpack.sh rc err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a failed pack was reported as success")
endif()
foreach(want "halfpack: out of space" "could not pack")
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the message does not hold \"${want}\":\n${err}")
  endif()
endforeach()
file(SHA256 ${WORK}/package/AR_win32.mtc table_after)
file(SHA256 ${WORK}/package/AR_win32.mdf data_after)
if(NOT table_after STREQUAL table_before OR NOT data_after STREQUAL data_before)
  message(FATAL_ERROR "the failed pack changed the previous package")
endif()
if(EXISTS ${WORK}/package.tmp)
  message(FATAL_ERROR "the failed pack left its temporary folder")
endif()

# A good pack of changed content replaces it.
file(WRITE ${WORK}/content/Lang/eng "other strings")
assemble(${PKGTOOL} rc err)
file(SHA256 ${WORK}/package/AR_win32.mdf data_new)
if(NOT rc EQUAL 0 OR data_new STREQUAL data_before OR EXISTS ${WORK}/package.tmp)
  message(FATAL_ERROR "the good pack after a failure did not replace the package (${rc}): ${err}")
endif()
file(REMOVE_RECURSE ${WORK})
