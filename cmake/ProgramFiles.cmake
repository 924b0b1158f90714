# The program's "system" folder in the build tree: the shipped data files, the schema
# script and the blank template made from it. The program seeds its data folder from it.
file(GLOB TB_SYSTEM_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/system/*)
set(TB_SYSTEM_OUTPUTS)
foreach(f ${TB_SYSTEM_FILES})
  get_filename_component(n ${f} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/system/${n}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${CMAKE_BINARY_DIR}/system/${n}
    DEPENDS ${f})
  list(APPEND TB_SYSTEM_OUTPUTS ${CMAKE_BINARY_DIR}/system/${n})
endforeach()

add_executable(tbmkblank app/mkblank.cpp)
target_link_libraries(tbmkblank PRIVATE tbcore)
set(TB_SCHEMA ${CMAKE_SOURCE_DIR}/data/schema/schema.sql)
if(EXISTS ${TB_SCHEMA})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/system/schema.sql
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TB_SCHEMA} ${CMAKE_BINARY_DIR}/system/schema.sql
    DEPENDS ${TB_SCHEMA})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/system/blank
    COMMAND tbmkblank ${TB_SCHEMA} ${CMAKE_BINARY_DIR}/system/blank
    DEPENDS ${TB_SCHEMA} tbmkblank)
  list(APPEND TB_SYSTEM_OUTPUTS ${CMAKE_BINARY_DIR}/system/schema.sql ${CMAKE_BINARY_DIR}/system/blank)
endif()
add_custom_target(tbsystemfiles ALL DEPENDS ${TB_SYSTEM_OUTPUTS})
add_dependencies(tolvenbrook tbsystemfiles)
