# JUCE 7.0.5's VST3 client takes the 8 bytes in front of the "JUCEPrivateData" trailer of a host's
# state as a length and parses from wherever that points, before the processor sees one byte: a
# forged state crashes the host. The plug-in therefore compiles its VST3 client from a copy of the
# system's source, made here at configure time, with the one patch kept beside this file (that
# bound check alone). The system's JUCE is never touched; configure stops when the patch no
# longer applies exactly, so a changed JUCE is looked at before it ships.

set(_mvs_client_target juce_audio_plugin_client_VST3)
get_target_property(_mvs_client_sources ${_mvs_client_target} INTERFACE_SOURCES)
set(_mvs_client_entry "")
foreach(_source IN LISTS _mvs_client_sources)
  if(_source MATCHES "/juce_audio_plugin_client_VST3\\.cpp$")
    set(_mvs_client_entry "${_source}")
  endif()
endforeach()
if(NOT _mvs_client_entry)
  message(FATAL_ERROR "JUCE's VST3 client source was not found in ${_mvs_client_target}")
endif()

# The client's translation unit is a licence header and one include of the wrapper: the copy of
# the wrapper takes its place.
get_filename_component(_mvs_client_dir "${_mvs_client_entry}" DIRECTORY)
file(STRINGS "${_mvs_client_entry}" _mvs_client_includes REGEX "^[ \t]*#[ \t]*include")
if(NOT _mvs_client_includes MATCHES "^#include \"VST3/juce_VST3_Wrapper.cpp\"$")
  message(FATAL_ERROR "${_mvs_client_entry} no longer includes only the VST3 wrapper; look at "
                      "cmake/juce-vst3-state-bounds.patch again")
endif()

set(_mvs_wrapper "${_mvs_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(_mvs_patch "${CMAKE_SOURCE_DIR}/cmake/juce-vst3-state-bounds.patch")
set(_mvs_copy_dir "${CMAKE_BINARY_DIR}/juce_vst3_client")
set(_mvs_work_dir "${_mvs_copy_dir}/work")
set(MVS_PATCHED_VST3_WRAPPER "${_mvs_copy_dir}/juce_VST3_Wrapper.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_mvs_wrapper}" "${_mvs_patch}")

find_program(MVS_PATCH_PROGRAM patch REQUIRED)
file(REMOVE_RECURSE "${_mvs_work_dir}")
file(MAKE_DIRECTORY "${_mvs_work_dir}")
file(COPY_FILE "${_mvs_wrapper}" "${_mvs_work_dir}/juce_VST3_Wrapper.cpp")
execute_process(
  COMMAND "${MVS_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch --reject-file=-
          -p1 -d "${_mvs_work_dir}" -i "${_mvs_patch}"
  RESULT_VARIABLE _mvs_patch_result
  OUTPUT_VARIABLE _mvs_patch_output
  ERROR_VARIABLE _mvs_patch_output)
if(NOT _mvs_patch_result EQUAL 0)
  message(FATAL_ERROR "cmake/juce-vst3-state-bounds.patch no longer applies to ${_mvs_wrapper}:\n"
                      "${_mvs_patch_output}\nThe plug-in must not be built from an unpatched VST3 client.")
endif()
# Rewritten only when it changed, so a new configure does not rebuild the client.
file(COPY_FILE "${_mvs_work_dir}/juce_VST3_Wrapper.cpp" "${MVS_PATCHED_VST3_WRAPPER}" ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE "${_mvs_work_dir}")

list(REMOVE_ITEM _mvs_client_sources "${_mvs_client_entry}")
list(APPEND _mvs_client_sources "${MVS_PATCHED_VST3_WRAPPER}")
set_property(TARGET ${_mvs_client_target} PROPERTY INTERFACE_SOURCES "${_mvs_client_sources}")
# The wrapper's own relative includes ("../utility/...") resolve against the system's module.
set_source_files_properties("${MVS_PATCHED_VST3_WRAPPER}" PROPERTIES INCLUDE_DIRECTORIES "${_mvs_client_dir}/VST3")
