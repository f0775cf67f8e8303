# The installation's folders (cmake/Install.cmake installs into them), made before the folders' own install
# rules run: those of the libraries' folders come first.
if(SUITE_FUZZ OR SUITE_TSAN)
  return()
endif()
set(SUITE_INSTALL_FOLDER lib/quilmara)
# Every folder and file of the installation is open to every user of the computer whatever the installer's
# umask. The install rules would make the folders above the ones they fill by the umask, so the installation's
# folders are made first, each one that is missing with these rights (suite_make_folder; one that is there
# keeps its own), and a file that a step of the installation writes itself is given its rights where it is
# written.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
install(CODE "
  function(suite_make_folder folder)
    if(NOT IS_DIRECTORY \"\${folder}\")
      get_filename_component(parent \"\${folder}\" DIRECTORY)
      if(NOT parent STREQUAL folder)
        suite_make_folder(\"\${parent}\")
      endif()
      file(MAKE_DIRECTORY \"\${folder}\")
      file(CHMOD \"\${folder}\" DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    endif()
  endfunction()
  foreach(folder bin ${SUITE_INSTALL_FOLDER}/bin ${SUITE_INSTALL_FOLDER}/lib/DvControl share/applications
                 share/icons/hicolor/scalable/apps share/icons/hicolor/48x48/apps)
    suite_make_folder(\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${folder}\")
  endforeach()")
