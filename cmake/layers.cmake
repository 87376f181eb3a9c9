# The include rules of the house, enforced by the compiler: a header is
# reachable only from targets that link the library it belongs to. Each
# library publishes an include root of its own, which holds links to its own
# headers and nothing else, so `#include "battle/battle.h"` fails to compile
# in a target that does not link murgolax_battle, and `#include
# "output/gif_writer.h"` in one that links murgolax_png alone. The root's
# folders are real folders, not links to the source tree, so a `..` in an
# include cannot climb out of them; tests/layers/ also refuses any include
# with a `.` or `..` segment (the one hole left: a quoted include is first
# looked for beside the file that has it). There is no global include path.
#
#   contract                         -> the standard library only
#   cli                              -> the standard library, contract/shown_text.h
#   display   -> contract            battle -> display        flow -> battle
#   input, os -> contract            output -> contract, os (its files are os's output files)
#   backends/<name>                  -> contract, input, os (never another backend or the game)
#   computer, net                    -> contract
#   replay    -> flow, backends/headless, input, output, os
#   net/lobby (the lobby's messages) -> the standard library and its JSON library
#   lobby     -> cli, net/lobby (nothing else of the project, nothing of the game)
#   app       -> anything; nothing includes app
# The top of the source tree, whichever project (the native one or web/)
# includes this file.
get_filename_component(MURGOLAX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# murgolax_publish(TARGET FOLDER [HEADER...]): TARGET's include root holds
# FOLDER/HEADER for each HEADER named, or for every header of FOLDER when none
# is (a folder of one library). A folder with several libraries names each
# one's headers. A header belongs to one target only.
function(murgolax_publish target folder)
  set(headers ${ARGN})
  if(NOT headers)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${MURGOLAX_ROOT}/${folder}
      ${MURGOLAX_ROOT}/${folder}/*.h)
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  get_property(published GLOBAL PROPERTY MURGOLAX_PUBLISHED)
  foreach(header IN LISTS headers)
    set(source ${MURGOLAX_ROOT}/${folder}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "murgolax_publish(${target}): no header ${folder}/${header}")
    endif()
    if("${folder}/${header}" IN_LIST published)
      message(FATAL_ERROR "murgolax_publish(${target}): ${folder}/${header} belongs to another target")
    endif()
    list(APPEND published ${folder}/${header})
    file(CREATE_LINK ${source} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  set_property(GLOBAL PROPERTY MURGOLAX_PUBLISHED ${published})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
