# The installation of the review program for the people of a computer (`cmake --install`): the program
# folder laid out as the build tree lays it out, under lib/quilmara (bin/ with the programs, lib/ with the
# libraries, Bedrock's version file, the DEFTEMPLATE folder and the programs the suite keeps in the program
# folder), links to the two programs in the prefix's bin/, and a desktop entry and icons for each. The
# installed programs register nothing with the desktop shell and no file-type server.
if(SUITE_FUZZ OR SUITE_TSAN)
  return()
endif()
set(SUITE_INSTALL_FOLDER lib/quilmara)
set(SUITE_INSTALLED_BIN ${CMAKE_INSTALL_PREFIX}/bin)

get_property(suite_libraries GLOBAL PROPERTY SUITE_LIBRARIES)
# The stand-ins of outside components that the libraries link or the programs load at run time.
install(TARGETS ${suite_libraries} implode mpspsm LIBRARY DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
install(TARGETS coherenc orvelle csaviewer RUNTIME DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/qv.dll DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
# Whatever the build wrote into DEFTEMPLATE (the head model, the default bar layout), from which Bedrock seeds
# each user's TEMPLATE folder.
install(DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/DEFTEMPLATE DESTINATION ${SUITE_INSTALL_FOLDER}/lib)

set(suite_programs TraceScope Glancer)
if(TARGET quilmara-note)
  list(APPEND suite_programs quilmara-note)
endif()
install(TARGETS ${suite_programs} RUNTIME DESTINATION ${SUITE_INSTALL_FOLDER}/bin)
# The build tree holds the programs and libraries as the program folder does (bin/ beside lib/), so what is
# installed keeps the run path it was linked with. CMake would otherwise link an installed target with room
# to rewrite its run path at the install, a trailing empty element, which the loader takes for the current
# folder: a library another user put there would load into every program of the suite.
set_target_properties(${suite_libraries} implode mpspsm coherenc orvelle csaviewer ${suite_programs}
                      PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
foreach(program TraceScope Glancer)
  install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${SUITE_INSTALL_FOLDER}/bin/${program} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
  set(entry ${CMAKE_BINARY_DIR}/desktop/org.quilmara.${program}.desktop)
  configure_file(${PROJECT_SOURCE_DIR}/resources/desktop/org.quilmara.${program}.desktop.in ${entry} @ONLY)
  install(FILES ${entry} DESTINATION share/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.quilmara.${program}.svg
          DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.quilmara.${program}.png
          DESTINATION share/icons/hicolor/48x48/apps)
endforeach()
