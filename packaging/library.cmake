# The libraries of lib/ as other programs get them: gcrdump_library(<name>)
# names the archive of lib/<name>/ libgcrdump-<name>.a, gives it C++20 and
# the installed include directory as part of its interface, and installs
# it, exported as gcrdump::<name>, with its public headers: every *.hpp of
# the folder but the *-internal.hpp ones, under include/gcrdump/<name>/,
# where they include each other as "<name>/..." as in the build tree.
# packaging/CMakeLists.txt writes the CMake package and the pkg-config
# file for the libraries declared here.

function(gcrdump_library name)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME gcrdump-${name})
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_include_directories(${name} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/gcrdump>)
  set_property(GLOBAL APPEND PROPERTY GCRDUMP_LIBRARIES ${name})
  if(GCRDUMP_INSTALL)
    install(TARGETS ${name} EXPORT gcrdumpTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libgcrdump-dev)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gcrdump/${name} COMPONENT libgcrdump-dev
      FILES_MATCHING PATTERN "*.hpp" PATTERN "*-internal.hpp" EXCLUDE)
  endif()
endfunction()
