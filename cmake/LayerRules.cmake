# The two rules of the layers, over a layer manifest (see skelvane_check_layers
# in Skelvane.cmake, which writes one):
#   SKELVANE_SOURCE_DIR   the tree the file names are relative to
#   SKELVANE_TARGETS      every target, lowest first (in the order declared)
#   deps_<target>         the targets it links, INTERFACE links included
#   files_<target>        the files compiled or owned by it
#   owner_<file>          the targets a file belongs to
#   SKELVANE_LIBRARY_LAYERS  the targets that are library layers
# A link reaches up when it closes a cycle: the target it names already
# depends on the one that names it. A file may include a header only of a
# target its own target reaches through its links (or of its own target);
# a test or a program may also include another test's fixtures when it
# reaches everything that test links. A library never includes a test's.
# Both are used at configure time and, in script mode, by CheckLayers.cmake.

include_guard(GLOBAL)

# The targets `target` reaches through its links, itself included; a cycle
# stops with the link that reaches up. Results are kept in global properties.
function(_skelvane_reach target stack out)
  get_property(done GLOBAL PROPERTY "_skelvane_reach_${target}" SET)
  if(done)
    get_property(result GLOBAL PROPERTY "_skelvane_reach_${target}")
    set(${out} "${result}" PARENT_SCOPE)
    return()
  endif()
  if(target IN_LIST stack)
    # The cycle, from `target` back to it; the link that goes from a
    # target declared earlier to one declared later is the one that
    # reaches up.
    list(FIND stack "${target}" at)
    list(SUBLIST stack ${at} -1 cycle)
    list(APPEND cycle "${target}")
    list(LENGTH cycle n)
    math(EXPR last "${n} - 2")
    set(from "")
    foreach(i RANGE ${last})
      math(EXPR j "${i} + 1")
      list(GET cycle ${i} a)
      list(GET cycle ${j} b)
      list(FIND SKELVANE_TARGETS "${a}" ia)
      list(FIND SKELVANE_TARGETS "${b}" ib)
      if(ia LESS ib)
        set(from "${a}")
        set(to "${b}")
        set(k ${j})
        break()
      endif()
    endforeach()
    if(from STREQUAL "")
      list(GET cycle 0 from)
      list(GET cycle 1 to)
      set(k 1)
    endif()
    # The way back down from `to` to `from`, around the cycle.
    list(SUBLIST cycle ${k} -1 back)
    list(SUBLIST cycle 1 ${k} front)
    list(APPEND back ${front})
    list(REMOVE_DUPLICATES back)
    list(JOIN back " -> " path)
    message(FATAL_ERROR "a link reaches up: ${from} links ${to}, which is above it (${path})")
  endif()
  list(APPEND stack "${target}")
  set(result "${target}")
  foreach(dep IN LISTS "deps_${target}")
    _skelvane_reach("${dep}" "${stack}" sub)
    list(APPEND result ${sub})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set_property(GLOBAL PROPERTY "_skelvane_reach_${target}" "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Stops when a link reaches up.
function(skelvane_check_links)
  foreach(target IN LISTS SKELVANE_TARGETS)
    _skelvane_reach("${target}" "" reach)
  endforeach()
endfunction()

# Whether any of `items` is in `list`.
function(_skelvane_any_in items list out)
  foreach(item IN LISTS items)
    if(item IN_LIST list)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Whether `target` may include a header owned by `owners`: when it reaches
# one of them; or, for a target that is not a library layer (a test, a
# program, a fuzz target), when the header belongs to such targets only (a
# test's fixture) and it reaches everything one of them links.
function(_skelvane_may_include target owners out)
  _skelvane_reach("${target}" "" reach)
  _skelvane_any_in("${owners}" "${reach}" reached)
  _skelvane_any_in("${target};${owners}" "${SKELVANE_LIBRARY_LAYERS}" layered)
  if(reached OR layered)
    set(${out} ${reached} PARENT_SCOPE)
    return()
  endif()
  foreach(owner IN LISTS owners)
    _skelvane_reach("${owner}" "" needs)
    list(REMOVE_ITEM needs "${owner}")
    set(missing ${needs})
    list(REMOVE_ITEM missing ${reach})
    if(NOT missing)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Stops when a file includes a header that none of the file's targets may
# include (see above), or a file of the tree that belongs to no target.
function(skelvane_check_includes)
  set(errors "")
  set(files "")
  foreach(target IN LISTS SKELVANE_TARGETS)
    list(APPEND files ${files_${target}})
  endforeach()
  list(REMOVE_DUPLICATES files)
  foreach(file IN LISTS files)
    set(users "${owner_${file}}")
    get_filename_component(dir "${file}" DIRECTORY)
    file(STRINGS "${SKELVANE_SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      set(named "${header}")
      if(NOT DEFINED "owner_${named}" AND EXISTS "${SKELVANE_SOURCE_DIR}/${dir}/${header}")
        file(RELATIVE_PATH named "${SKELVANE_SOURCE_DIR}" "${SKELVANE_SOURCE_DIR}/${dir}/${header}")
      endif()
      if(DEFINED "owner_${named}")
        set(owners "${owner_${named}}")
        set(allowed FALSE)
        foreach(user IN LISTS users)
          _skelvane_may_include("${user}" "${owners}" allowed)
          if(allowed)
            break()
          endif()
        endforeach()
        if(NOT allowed)
          list(JOIN owners " and " owners)
          list(JOIN users " and " users)
          string(APPEND errors "${file}: includes ${header} of ${owners}, which ${users} does not depend on\n")
        endif()
      elseif(EXISTS "${SKELVANE_SOURCE_DIR}/${named}" AND NOT IS_DIRECTORY "${SKELVANE_SOURCE_DIR}/${named}")
        string(APPEND errors "${file}: includes ${header}, which belongs to no target\n")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Library layering broken:\n${errors}")
  endif()
endfunction()
