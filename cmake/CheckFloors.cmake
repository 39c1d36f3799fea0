# The floors the build holds. Each entry of FLOORS is one floor, ground up, its folders apart by
# spaces. A file in a folder may include headers of its own folder and of folders on lower floors
# only: an include that climbs, or one that reaches a folder beside it on the same floor, is
# refused with its file and line. Two uses:
#   included by the build: certlist_floor_check(TARGET FLOORS) adds TARGET, which checks the
#     folders' .h and .cpp files whenever one of them changes;
#   as a script: cmake -DSOURCE_DIR=... -DFLOORS="a|b c|d" [-DSTAMP=FILE] -P CheckFloors.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" floors "${FLOORS}")
  set(floor_number 0)
  set(all_folders)
  foreach(floor IN LISTS floors)
    math(EXPR floor_number "${floor_number} + 1")
    string(REPLACE " " ";" folders "${floor}")
    foreach(folder IN LISTS folders)
      set(floor_of_${folder} ${floor_number})
      list(APPEND all_folders ${folder})
    endforeach()
  endforeach()

  set(refusals)
  foreach(folder IN LISTS all_folders)
    file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
         "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
      file(STRINGS "${SOURCE_DIR}/${file}" lines)
      set(line_number 0)
      foreach(line IN LISTS lines)
        math(EXPR line_number "${line_number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/([^\"]*)\"")
          continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        set(header "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
        if(included STREQUAL folder)
          continue()
        endif()
        if(NOT DEFINED floor_of_${included})
          list(APPEND refusals "${file}:${line_number}: includes ${header}: ${included}/ is no floor of the build")
        elseif(NOT floor_of_${included} LESS floor_of_${folder})
          list(APPEND refusals "${file}:${line_number}: includes ${header}: ${included}/ stands on floor ${floor_of_${included}}, not below ${folder}/ on floor ${floor_of_${folder}}")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(refusals)
    # One refusal a line, unwrapped, so that editors and CI logs find the file and line.
    list(JOIN refusals "\n" text)
    message(NOTICE "${text}")
    message(FATAL_ERROR "An include climbs the floors.")
  endif()
  if(STAMP)
    file(TOUCH "${STAMP}")
  endif()
  return()
endif()

function(certlist_floor_check target floors)
  list(JOIN floors "|" joined)
  string(REPLACE " " ";" folders "${floors}")
  set(checked)
  foreach(folder IN LISTS folders)
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND checked ${files})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/${target}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DFLOORS=${joined}"
            -DSTAMP=${stamp} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${checked} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Checking that no include climbs the floors"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
  set(CERTLIST_FLOORS_JOINED "${joined}" PARENT_SCOPE)
endfunction()
