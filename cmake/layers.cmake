# The include rules of the house, enforced by the compiler: a folder's headers
# are reachable only from targets that link the folder's library. Each
# library publishes an include root that holds a link to its own folder and
# nothing else, so `#include "battle/battle.h"` fails to compile in a target
# that does not link murgolax_battle. There is no global include path.
#
#   contract  -> the standard library only
#   display   -> contract            battle -> display        flow -> battle
#   input, os -> contract            output -> contract, os (its files are os's output files)
#   backends/<name>                  -> contract, input, os (never another backend or the game)
#   computer, net                    -> contract
#   replay    -> flow, backends/headless, input, output, os
#   app       -> anything; nothing includes app
# The top of the source tree, whichever project (the native one or web/)
# includes this file.
get_filename_component(MURGOLAX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(murgolax_publish target folder)
  string(REPLACE "/" "_" root_name ${folder})
  set(root ${PROJECT_BINARY_DIR}/include/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${MURGOLAX_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
