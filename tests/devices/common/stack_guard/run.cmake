# The guard of the protocol stacks, tried on a small project (cmake -P):
# a clean stack builds; one whose links reach devices_common through another
# target, or link a family declared after it, fails the configure; one that
# includes a guarded header does not build. Then the real build's guard
# folder: the framework's and devices_common's headers are guarded, the
# stack layer's own are not.
foreach(var LUMO_SOURCE PROBE_DIR WORK GENERATOR GUARD_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake needs -D${var}=...")
  endif()
endforeach()

function(probe case expect)
  set(dir ${WORK}/${case})
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROBE_DIR} -B ${dir} -G ${GENERATOR} -DPROBE=${case}
                          -DLUMO_SOURCE=${LUMO_SOURCE}
                  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  if(expect STREQUAL "configure fails")
    if(configured EQUAL 0 OR NOT text MATCHES "stack is a protocol stack or file format and must not link")
      message(FATAL_ERROR "${case}: the configure should fail on the stack's links:\n${text}")
    endif()
    return()
  endif()
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "${case}: the configure failed:\n${text}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target stack
                  RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  if(expect STREQUAL "builds" AND NOT built EQUAL 0)
    message(FATAL_ERROR "${case}: the stack should build:\n${text}")
  endif()
  if(expect STREQUAL "build fails" AND (built EQUAL 0 OR NOT text MATCHES "builds without the framework"))
    message(FATAL_ERROR "${case}: the stack should not build:\n${text}")
  endif()
endfunction()

probe(clean "builds")
probe(through "configure fails")
probe(family "configure fails")
probe(include "build fails")

foreach(header framework/LumoCfg.h engine/LumoMachine.h devices/common/CommunicatorHolder.h
               devices/common/ConnectionText.h devices/common/ui/FileDeviceForm.h)
  if(NOT EXISTS ${GUARD_DIR}/${header})
    message(FATAL_ERROR "${header} is not guarded")
  endif()
endforeach()
foreach(header deviceedge/Talk.h deviceedge/TalkRunner.h deviceedge/SerialLine.h)
  if(EXISTS ${GUARD_DIR}/${header})
    message(FATAL_ERROR "${header} belongs to the stack layer and must not be guarded")
  endif()
endforeach()
