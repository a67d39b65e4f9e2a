# The guard of the protocol stacks and file formats: such a target builds
# without the framework and the engine, whatever it reaches through others.
#
# lumo_guard_headers(<root> <header>...): headers (paths relative to <root>,
# as sources include them) that a stack must not include. Each gets a copy in
# the guard folder that stops the compiler, and the guard folder comes ahead
# of the real ones in every stack's include path: a stack source that
# includes one, directly or through another header, does not build.
#
# lumo_device_stack(<target>): declares a stack. Its sources see the guard
# folder; at the end of the configure, its links are followed through every
# target they link in turn, and the configure fails when they reach one of
# LUMO_STACK_FORBIDDEN_LINKS or a registered family target
# (LUMO_FAMILY_TARGETS): a stack that links a family (which plugs into the
# framework) fails as surely as one that links the framework itself.
if(NOT DEFINED LUMO_STACK_GUARD_DIR)
  set(LUMO_STACK_GUARD_DIR ${CMAKE_BINARY_DIR}/device_stack_guard)
endif()
set(LUMO_STACK_FORBIDDEN_LINKS framework framework_ui engine devices_common app)

function(lumo_guard_headers root)
  foreach(header IN LISTS ARGN)
    if(IS_ABSOLUTE ${header})
      file(RELATIVE_PATH name ${root} ${header})
    else()
      set(name ${header})
    endif()
    file(CONFIGURE OUTPUT ${LUMO_STACK_GUARD_DIR}/${name}
         CONTENT "#error \"a protocol stack or file format builds without the framework: ${name}\"\n")
  endforeach()
endfunction()

# Every target that <target> links, directly or through others (imported
# targets such as Qt's are not followed).
function(lumo_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    set(links)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(lumo_check_device_stacks)
  get_property(stacks GLOBAL PROPERTY LUMO_DEVICE_STACKS)
  get_property(families GLOBAL PROPERTY LUMO_FAMILY_TARGETS)
  foreach(stack IN LISTS stacks)
    lumo_link_closure(${stack} reached)
    foreach(forbidden IN LISTS LUMO_STACK_FORBIDDEN_LINKS families)
      if(forbidden IN_LIST reached)
        message(FATAL_ERROR "${stack} is a protocol stack or file format and must not link ${forbidden}, "
                            "directly or through another target")
      endif()
    endforeach()
  endforeach()
endfunction()

function(lumo_device_stack target)
  target_include_directories(${target} BEFORE PRIVATE ${LUMO_STACK_GUARD_DIR})
  get_property(stacks GLOBAL PROPERTY LUMO_DEVICE_STACKS)
  if(NOT stacks)
    # Once every target is declared, also those a stack links that come later.
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL lumo_check_device_stacks)
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMO_DEVICE_STACKS ${target})
endfunction()
