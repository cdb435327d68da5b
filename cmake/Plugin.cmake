# add_plugin_library(NAME SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
# Builds NAME_static (the plug-in's code, for unit tests) and the plug-in library
# plugins/NAME/NAME.so, which exports plugin_main only and carries its res/ folder beside it.
# OUTPUT_DIR puts NAME/NAME.so elsewhere (plug-ins built only for tests).
set(PLUGHOST_PLUGIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/plugin_exports.map)

function(add_plugin_library NAME)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  set(OUT_DIR ${PLUGHOST_PLUGIN_DIR})
  if(ARG_OUTPUT_DIR)
    set(OUT_DIR ${ARG_OUTPUT_DIR})
  endif()
  add_library(${NAME}_static STATIC ${ARG_SOURCES})
  target_link_libraries(${NAME}_static PUBLIC plughost ${ARG_LIBS})
  target_include_directories(${NAME}_static PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/source)
  set_target_properties(${NAME}_static PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

  add_library(${NAME} MODULE $<TARGET_OBJECTS:plugin_framework>)
  target_link_libraries(${NAME} PRIVATE -Wl,--whole-archive ${NAME}_static -Wl,--no-whole-archive plughost ${ARG_LIBS})
  target_link_options(${NAME} PRIVATE -Wl,--version-script=${PLUGHOST_PLUGIN_EXPORTS} -Wl,--no-undefined)
  set_target_properties(${NAME} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${OUT_DIR}/${NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PLUGHOST_PLUGIN_EXPORTS})
  # The res/ folder is copied again whenever a file in it changes or one is added, not only when the library
  # relinks.
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/res)
    file(GLOB_RECURSE RES_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/*)
    set(RES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/${NAME}_res.stamp)
    add_custom_command(OUTPUT ${RES_STAMP}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${OUT_DIR}/${NAME}/res
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/res ${OUT_DIR}/${NAME}/res
      COMMAND ${CMAKE_COMMAND} -E touch ${RES_STAMP}
      DEPENDS ${RES_FILES}
      COMMENT "Copying the resources of ${NAME}")
    add_custom_target(${NAME}_res DEPENDS ${RES_STAMP})
    add_dependencies(${NAME} ${NAME}_res)
  endif()
  set_property(GLOBAL APPEND PROPERTY PLUGHOST_PLUGINS ${NAME})
endfunction()

# add_plugin_code_library(NAME [LIBS ...] [INCLUDES ...])
# Code that several plug-ins compile in, as the static library NAME: its source/*.cpp, with include/ on the path
# of whoever links it. Plug-ins link it by name (add_plugin_library's LIBS), its tests by name too.
function(add_plugin_code_library NAME)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  file(GLOB SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp)
  add_library(${NAME} STATIC ${SOURCES})
  target_include_directories(${NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${ARG_INCLUDES})
  target_link_libraries(${NAME} PUBLIC plughost ${ARG_LIBS})
  set_target_properties(${NAME} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
