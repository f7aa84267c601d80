# Stages the built content under the package's own names and packs it with pkgtool.
# Run by the pellmora_package step: cmake -DSTAGE=... -DCONTENT=... -D... -P package.cmake
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/ROMs)
file(COPY ${CONTENT}/UI ${CONTENT}/Lang ${CONTENT}/Audio ${CONTENT}/FMV DESTINATION ${STAGE})
file(COPY ${ATLASES}/TexturesUI ${FONTS}/Fonts ${FONTS}/ImagesFonts ${SHADERS} DESTINATION ${STAGE})
if(EXISTS ${CONTENT}/art/Images)
  file(COPY ${CONTENT}/art/Images DESTINATION ${STAGE} PATTERN ".made-by-*" EXCLUDE)
endif()
file(COPY ${CONTENT}/ROMs/ DESTINATION ${STAGE}/ROMs)
file(COPY_FILE ${ROM} ${STAGE}/ROMs/pellmora_demo.bin)
file(COPY_FILE ${PROJECT_INI} ${STAGE}/project.ini)
# The data trees (Scripts\) and the overlays' detector images (Detectors\).
file(COPY ${TREES}/ DESTINATION ${STAGE})
# Packed beside OUT and renamed into place only when whole, so a pack that fails half-way
# never leaves a table of one build beside the data of another.
set(work ${OUT}.tmp)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${PKGTOOL} pack ${STAGE} ${work}/AR_win32 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "pkgtool could not pack ${STAGE} (exit ${rc})")
endif()
file(REMOVE_RECURSE ${OUT})
file(RENAME ${work} ${OUT})
