# The installation of the review and trend programs for the people of a computer (`cmake --install`): the
# program folder laid out as the build tree lays it out, under lib/quilmara (bin/ with the programs, lib/ with
# the libraries and the links to the trend programs, Bedrock's version file, the DEFTEMPLATE folder and the
# programs the suite keeps in the program folder, and the catalogue tool), links to the four programs in the
# prefix's bin/, and a desktop entry and icons for each; the privileged program with its polkit action and
# rule; the computer's groups and shared folders of the suite.
# The installed programs register nothing with the desktop shell and no file-type server.
if(SUITE_FUZZ OR SUITE_TSAN)
  return()
endif()

get_property(suite_libraries GLOBAL PROPERTY SUITE_LIBRARIES)
# The stand-ins of outside components that the libraries link or the programs load at run time.
install(TARGETS ${suite_libraries} implode mpspsm LIBRARY DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
install(TARGETS coherenc orvelle csaviewer RUNTIME DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/qv.dll DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
# Whatever the build wrote into DEFTEMPLATE (the head model, the default bar layout), from which Bedrock seeds
# each user's TEMPLATE folder.
install(DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/DEFTEMPLATE DESTINATION ${SUITE_INSTALL_FOLDER}/lib)
# The mark of an installation beside Bedrock: every user keeps a user root of their own in their data folder,
# whoever may write the program folder (a build tree's folder has none, and is its own user root).
file(WRITE ${CMAKE_BINARY_DIR}/install/INSTALLED
     "This program folder is an installation for every user of the computer: each keeps the settings in a\n"
     "folder of their own (Quilmara/TEMPLATE in the user's data folder).\n")
install(FILES ${CMAKE_BINARY_DIR}/install/INSTALLED DESTINATION ${SUITE_INSTALL_FOLDER}/lib)

# The catalogue tool of a workstation's first use (README) beside the programs, so that it keeps its
# settings in the same user folder as an installed program.
set(suite_programs TraceScope Glancer LivePlot Skimview catalogue)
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
# The review program starts the trend program from the libraries' folder: links there lead to both editions,
# as in the build tree.
foreach(program LivePlot Skimview)
  install(CODE "file(CREATE_LINK ../bin/${program} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SUITE_INSTALL_FOLDER}/lib/${program}\" SYMBOLIC)")
endforeach()
# Skimview's entry is not shown in the desktop's menu (Glancer starts it); it names Skimview's windows.
foreach(program TraceScope Glancer LivePlot Skimview)
  install(CODE "file(CREATE_LINK ../${SUITE_INSTALL_FOLDER}/bin/${program} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)")
  # The entry names the program by the prefix of the install (`cmake --install --prefix`), which need not be
  # the configure step's, so it is written when installing.
  set(entry ${CMAKE_BINARY_DIR}/desktop/org.quilmara.${program}.desktop)
  install(CODE "set(SUITE_INSTALLED_BIN \"\${CMAKE_INSTALL_PREFIX}/bin\")
    configure_file(\"${PROJECT_SOURCE_DIR}/resources/desktop/org.quilmara.${program}.desktop.in\" \"${entry}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE FILES \"${entry}\")")
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.quilmara.${program}.svg
          DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.quilmara.${program}.png
          DESTINATION share/icons/hicolor/48x48/apps)
endforeach()

# The privileged program behind the Run and Winlogon keys, in libexec/quilmara, which finds the libraries in
# the program folder; its polkit action and rule under share/polkit-1. Polkit reads only /usr/share/polkit-1
# (and /etc/polkit-1): an installation under another prefix links the two files there (README). The action
# names the program's installed path, written when installing, so that `cmake --install --prefix` counts.
if(TARGET quilmara-admin)
  # Its libraries from the program folder when installed (<prefix>/libexec/quilmara), and from the build
  # tree's lib/ beside bin/ where the tests start it; linked so, with no room for a rewrite at the install (an
  # empty element, the current folder).
  set_target_properties(quilmara-admin PROPERTIES
                        INSTALL_RPATH "$ORIGIN/../../${SUITE_INSTALL_FOLDER}/lib;$ORIGIN/../lib"
                        BUILD_WITH_INSTALL_RPATH ON)
  install(CODE "
    foreach(folder libexec/quilmara share/polkit-1/rules.d share/polkit-1/actions)
      suite_make_folder(\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
    endforeach()")
  install(TARGETS quilmara-admin RUNTIME DESTINATION libexec/quilmara)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/base/admin/50-quilmara-administration.rules
          DESTINATION share/polkit-1/rules.d)
  install(CODE "
    set(action \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/polkit-1/actions/org.quilmara.administration.policy\")
    message(STATUS \"Installing: \${action}\")
    file(READ \"${PROJECT_SOURCE_DIR}/platform/base/admin/org.quilmara.administration.policy.in\" policy)
    string(REPLACE \"@ADMIN_PROGRAM@\" \"\${CMAKE_INSTALL_PREFIX}/libexec/quilmara/quilmara-admin\" policy \"\${policy}\")
    file(WRITE \"\${action}\" \"\${policy}\")
    file(CHMOD \"\${action}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)")
endif()

# The groups and the shared folders of the computer (tools/install/shared-folders.sh), the folders under
# DESTDIR when one is given.
install(CODE "
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/install/shared-folders.sh \"\$ENV{DESTDIR}\" RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR \"the suite's groups and shared folders could not be made\")
  endif()")
