# The deliverables: the standalone program and the VST3 plug-in.
#
# Each deliverable compiles JUCE and our sources again under its own configuration, so that the
# development copy (mvs_juce, with modal loops on for the tests) never reaches a product. No
# deliverable links mvs_juce, mvs_core or any library built on them: that would put two JUCE
# copies, configured differently, into one binary.

# A fuzzing build instruments every object for libFuzzer: deliverables made that way serve no one,
# and clang leaves a shared library's sanitizer symbols to the executable, which the plug-in's
# link (--no-undefined) rightly refuses.
if(MVS_BUILD_FUZZ)
  message(STATUS "Fuzzing build: the deliverables are left out")
  return()
endif()

set(MVS_PRODUCT_VERSION 1.1.0)
# Our JUCE configuration as the products use it: no synchronous modal loops in shipped code.
set(MVS_PRODUCT_DEFINITIONS ${MVS_JUCE_DEFINITIONS} JUCE_MODAL_LOOPS_PERMITTED=0)

# =================================================================================================
# The standalone program "Marvessa Player"
#
# Its target goes here, beside the plug-in's and built the same way: its own target compiling
# MVS_CORE_SOURCES, MVS_DEVICES_SOURCES, MVS_UI_CONTROLS_SOURCES, MVS_UI_SCREEN_SOURCES,
# MVS_APP_SOURCES and src/app/Main.cpp under MVS_PRODUCT_DEFINITIONS
# (mvs_configure_juce(<target> PRIVATE) plus those definitions), linked with mvs_resources.

# =================================================================================================
# The VST3 plug-in "Marvessa Player.vst3"

# What the plug-in compiles beside JUCE: the core, the plug-in shell, and the main screen its editor
# holds with the controls and the devices layer the screen refers to (the settings panel names the
# device host; the plug-in builds none).
set(MVS_VST3_SOURCES ${MVS_CORE_SOURCES} ${MVS_PLUGIN_SOURCES}
  ${MVS_UI_CONTROLS_SOURCES} ${MVS_UI_SCREEN_SOURCES} ${MVS_DEVICES_SOURCES})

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

target_sources(mvs_vst3 PRIVATE ${MVS_VST3_SOURCES})
# Our warnings on our sources; JUCE's own compile without them, as in every other target.
set_source_files_properties(${MVS_VST3_SOURCES} TARGET_DIRECTORY mvs_vst3 PROPERTIES COMPILE_OPTIONS "${MVS_WARNINGS}")
target_include_directories(mvs_vst3 PRIVATE ${CMAKE_SOURCE_DIR}/src)
# PUBLIC: JUCE's VST3 wrapper target compiles against the same configuration.
mvs_configure_juce(mvs_vst3 PUBLIC)
target_compile_definitions(mvs_vst3 PUBLIC
  JUCE_MODAL_LOOPS_PERMITTED=0
  JUCE_PLUGINHOST_VST3=0
  # There never was a VST2 of this instrument, so its state carries no VST2 wrapping.
  JUCE_VST3_CAN_REPLACE_VST2=0)
if(TARGET mvs_resources)
  target_link_libraries(mvs_vst3 PRIVATE mvs_resources)
endif()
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
