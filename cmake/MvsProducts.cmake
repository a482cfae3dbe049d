# The deliverables: the standalone program and the VST3 plug-in.
#
# Both link one copy of JUCE and of our sources, compiled here once under the products' JUCE
# configuration (modal loops off), position-independent and with hidden symbols, as a plug-in
# module needs them. Per deliverable compile only what belongs to one of them or depends on the
# plug-in client's definitions (JucePlugin_*): the program's shell, the plug-in's own sources with
# JUCE's plug-in client, and JUCE's juce_audio_devices. No deliverable links mvs_juce, mvs_core or any library built on them: the
# development copy (modal loops on for the tests) must never reach a product, and two JUCE
# copies must never meet in one binary.
#
# Of JUCE's modules, on Linux, the plug-in client and juce_audio_devices (which names its JACK
# clients after the plug-in) read the plug-in's definitions; so juce_audio_devices compiles per
# deliverable too. The others test them only for formats and platforms not built here (AU, AAX,
# ARA, iOS) and for an accessibility name read only on Windows and macOS.

# A fuzzing build instruments every object for libFuzzer: deliverables made that way serve no one,
# and clang leaves a shared library's sanitizer symbols to the executable, which the plug-in's
# link (--no-undefined) rightly refuses.
if(MVS_BUILD_FUZZ)
  message(STATUS "Fuzzing build: the deliverables are left out")
  return()
endif()

set(MVS_PRODUCT_VERSION ${PROJECT_VERSION})

# Code that may end up in the plug-in's module: position-independent, nothing exported.
function(mvs_product_code_properties target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# JUCE's module targets carry their sources to whoever links them, with those of the modules they
# need: juce_audio_devices and juce_audio_utils (which needs it) are left out of the module list and
# their sources taken one by one. MVS_PRODUCT_DEVICES_JUCE_SOURCES go into each deliverable.
function(mvs_module_sources module out_var)
  get_target_property(_sources ${module} INTERFACE_SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  if(NOT _sources)
    message(FATAL_ERROR "No sources found in JUCE's ${module}")
  endif()
  set(${out_var} ${_sources} PARENT_SCOPE)
endfunction()
mvs_module_sources(juce_audio_devices MVS_PRODUCT_DEVICES_JUCE_SOURCES)
mvs_module_sources(juce_audio_utils _mvs_audio_utils_sources)
set(_mvs_product_modules ${MVS_JUCE_MODULES})
list(REMOVE_ITEM _mvs_product_modules juce::juce_audio_devices juce::juce_audio_utils)

# The products' JUCE: no synchronous modal loops in shipped code, no plug-in hosting.
add_library(mvs_product_juce STATIC ${_mvs_audio_utils_sources})
target_link_libraries(mvs_product_juce
  PRIVATE ${_mvs_product_modules}
  PUBLIC juce::juce_recommended_config_flags juce::pkgconfig_juce_audio_devices_LINUX_DEPS
    PkgConfig::SYSLIBS Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(mvs_product_juce PUBLIC ${MVS_JUCE_DEFINITIONS}
  JUCE_MODAL_LOOPS_PERMITTED=0 JUCE_PLUGINHOST_VST3=0
  JUCE_MODULE_AVAILABLE_juce_audio_devices=1 JUCE_MODULE_AVAILABLE_juce_audio_utils=1)
target_include_directories(mvs_product_juce INTERFACE $<TARGET_PROPERTY:mvs_product_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(mvs_product_juce INTERFACE $<TARGET_PROPERTY:mvs_product_juce,COMPILE_DEFINITIONS>)
mvs_product_code_properties(mvs_product_juce)

# Our sources both deliverables hold: the core, the controls and the main screen (the plug-in's
# editor holds it). The devices layer is the program's alone (mvs_product_devices).
set(MVS_PRODUCT_SOURCES ${MVS_CORE_SOURCES} ${MVS_UI_CONTROLS_SOURCES} ${MVS_UI_SCREEN_SOURCES})
add_library(mvs_product_code STATIC ${MVS_PRODUCT_SOURCES})
target_include_directories(mvs_product_code PUBLIC ${CMAKE_SOURCE_DIR}/src ${MVS_GENERATED_INCLUDE_DIR})
target_link_libraries(mvs_product_code PUBLIC mvs_product_juce)
if(TARGET mvs_resources)
  target_link_libraries(mvs_product_code PUBLIC mvs_resources)
endif()
target_compile_options(mvs_product_code PRIVATE ${MVS_WARNINGS})
mvs_product_code_properties(mvs_product_code)

# The standalone program's devices (audio device host, JACK, MIDI manager) on the same copy; the
# plug-in's host owns its audio and MIDI, so the plug-in links none of it.
add_library(mvs_product_devices STATIC ${MVS_DEVICES_SOURCES})
target_link_libraries(mvs_product_devices PUBLIC mvs_product_code)
target_compile_options(mvs_product_devices PRIVATE ${MVS_WARNINGS})
mvs_product_code_properties(mvs_product_devices)

# =================================================================================================
# The VST3 plug-in "Marvessa Player.vst3"

# Class identifiers derive from the two codes: they must never change once hosts have saved projects.
juce_add_plugin(mvs_vst3
  PRODUCT_NAME "Marvessa Player"
  PLUGIN_NAME "Marvessa Player"
  DESCRIPTION "Marvessa Player"
  COMPANY_NAME "Marvessa"
  VERSION ${MVS_PRODUCT_VERSION}
  FORMATS VST3
  IS_SYNTH TRUE
  NEEDS_MIDI_INPUT TRUE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  # The computer's keys play the on-screen keyboard.
  EDITOR_WANTS_KEYBOARD_FOCUS TRUE
  PLUGIN_MANUFACTURER_CODE Mvsc
  PLUGIN_CODE Mvsp
  VST3_CATEGORIES Instrument Synth Sampler
  COPY_PLUGIN_AFTER_BUILD FALSE)

include(${CMAKE_SOURCE_DIR}/cmake/MvsPatchedVst3Client.cmake)

# The plug-in's own sources compile under the plug-in client's definitions; the rest is the
# products' shared copy. PUBLIC: JUCE's VST3 wrapper target compiles against the same configuration.
target_sources(mvs_vst3 PRIVATE ${MVS_PLUGIN_SOURCES})
# Our warnings on our sources; JUCE's own compile without them, as in every other target.
set_source_files_properties(${MVS_PLUGIN_SOURCES} TARGET_DIRECTORY mvs_vst3 PROPERTIES COMPILE_OPTIONS "${MVS_WARNINGS}")
target_link_libraries(mvs_vst3 PUBLIC mvs_product_code)
# In the module itself, not the shared-code library linked before the products' copy that needs it.
target_sources(mvs_vst3_VST3 PRIVATE ${MVS_PRODUCT_DEVICES_JUCE_SOURCES})
target_compile_definitions(mvs_vst3 PUBLIC
  # There never was a VST2 of this instrument, so its state carries no VST2 wrapping.
  JUCE_VST3_CAN_REPLACE_VST2=0)
# Debian's JUCE leaves out its bundled codecs: a missing system library must fail the link,
# not the host's load.
target_link_options(mvs_vst3_VST3 PRIVATE "-Wl,--no-undefined")

# The bundle ("Marvessa Player.vst3") and its shared object, for the tests and the install step.
get_target_property(MVS_VST3_BUNDLE mvs_vst3_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
set(MVS_VST3_BINARY "$<TARGET_FILE:mvs_vst3_VST3>")

# Copies the bundle into ~/.vst3 (or MVS_VST3_DIR) on request:
#   cmake --build build --target mvs_install_vst3
add_custom_target(mvs_install_vst3
  COMMAND ${CMAKE_COMMAND} "-Dbundle=${MVS_VST3_BUNDLE}" -P ${CMAKE_SOURCE_DIR}/cmake/InstallVst3.cmake
  DEPENDS mvs_vst3_VST3
  VERBATIM)

# =================================================================================================
# Tests of the built deliverables as hosts see them

if(MVS_BUILD_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/plugin_host ${CMAKE_BINARY_DIR}/tests/plugin_host)
endif()
