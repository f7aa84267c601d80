# Pipes moviegen's Y4M straight into aomenc (a 1080p Y4M of 60 frames is 187 MB).
#   cmake -DMOVIEGEN=... -DAOMENC=... -DOUT=... -DSIZE=WxH -DFRAMES=N -P encode_clip.cmake
execute_process(
  COMMAND ${MOVIEGEN} - --size ${SIZE} --frames ${FRAMES}
  COMMAND ${AOMENC} --quiet --ivf --rt --cpu-used=10 --passes=1 -o ${OUT} -
  RESULTS_VARIABLE results)
foreach(r ${results})
  if(NOT r EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "encoding ${OUT} failed: ${results}")
  endif()
endforeach()
