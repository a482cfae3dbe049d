# How every binary of ours is configured against JUCE. One definition list serves the shared
# development copy (mvs_juce: tests, benchmarks, fuzzing) and the products' copy, which both
# deliverables link (cmake/MvsProducts.cmake: modal loops off, the plug-in's client on top).
set(MVS_JUCE_MODULES
  juce::juce_core juce::juce_events juce::juce_data_structures
  juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
  juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
  juce::juce_audio_processors juce::juce_audio_utils)

set(MVS_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_JACK=1
  JUCE_ALSA=1
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  DONT_SET_USING_JUCE_NAMESPACE=1)

find_package(Threads REQUIRED)

# Links the JUCE modules into `target` (their sources compile there) with our definitions.
# `visibility` is PUBLIC for a library others build on, PRIVATE for a deliverable.
function(mvs_configure_juce target visibility)
  target_link_libraries(${target}
    PRIVATE ${MVS_JUCE_MODULES}
    ${visibility} juce::juce_recommended_config_flags PkgConfig::SYSLIBS Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${target} ${visibility} ${MVS_JUCE_DEFINITIONS})
endfunction()

# The development copy, shared by the core, the tests and the benchmarks.
add_library(mvs_juce STATIC)
mvs_configure_juce(mvs_juce PUBLIC)
if(MVS_BUILD_TESTS)
  # Message-loop tests pump the loop by hand, and the plug-in's host tests load the built
  # bundle through JUCE's VST3 hosting. The deliverables never get these definitions: they
  # have a copy of their own with modal loops off and no hosting (cmake/MvsProducts.cmake).
  target_compile_definitions(mvs_juce PUBLIC JUCE_MODAL_LOOPS_PERMITTED=1 JUCE_PLUGINHOST_VST3=1)
else()
  target_compile_definitions(mvs_juce PUBLIC JUCE_PLUGINHOST_VST3=0)
endif()
target_include_directories(mvs_juce INTERFACE $<TARGET_PROPERTY:mvs_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(mvs_juce INTERFACE $<TARGET_PROPERTY:mvs_juce,COMPILE_DEFINITIONS>)
