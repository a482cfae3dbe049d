# cmake -Dbundle=<path of "Marvessa Player.vst3"> -P InstallVst3.cmake
# Replaces the bundle in MVS_VST3_DIR (environment), by default ~/.vst3, where Linux hosts look.
if(NOT bundle OR NOT IS_DIRECTORY "${bundle}")
  message(FATAL_ERROR "No plug-in bundle at '${bundle}': build mvs_vst3_VST3 first")
endif()
if(DEFINED ENV{MVS_VST3_DIR} AND NOT "$ENV{MVS_VST3_DIR}" STREQUAL "")
  set(destination "$ENV{MVS_VST3_DIR}")
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
  set(destination "$ENV{HOME}/.vst3")
else()
  message(FATAL_ERROR "Neither MVS_VST3_DIR nor HOME is set: nowhere to install")
endif()
get_filename_component(name "${bundle}" NAME)
# A stale file left inside an older bundle would be loaded with the new one.
file(REMOVE_RECURSE "${destination}/${name}")
file(MAKE_DIRECTORY "${destination}")
file(COPY "${bundle}" DESTINATION "${destination}")
message(STATUS "Installed ${destination}/${name}")
