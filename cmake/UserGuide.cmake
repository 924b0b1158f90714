# The help document tolvenbrook.pdf, written from docs/userguide/ with Qt's own PDF
# writer. It lands beside the executable, from where the program copies it into its folder.
add_executable(tbmkguide app/mkguide.cpp)
target_link_libraries(tbmkguide PRIVATE Qt6::Gui)

set(TB_GUIDE_SOURCE ${CMAKE_SOURCE_DIR}/docs/userguide/userguide.html)
set(TB_GUIDE_PDF ${CMAKE_BINARY_DIR}/tolvenbrook.pdf)
add_custom_command(OUTPUT ${TB_GUIDE_PDF}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:tbmkguide> ${TB_GUIDE_SOURCE} ${TB_GUIDE_PDF}
  DEPENDS ${TB_GUIDE_SOURCE} tbmkguide
  COMMENT "Writing the user guide tolvenbrook.pdf")
add_custom_target(tbuserguide ALL DEPENDS ${TB_GUIDE_PDF})
add_dependencies(tolvenbrook tbuserguide)
if(TARGET tolvenbrook_tests)
  add_dependencies(tolvenbrook_tests tbuserguide)
endif()
