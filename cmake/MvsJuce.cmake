# One compiled copy of the JUCE modules, shared by the core, the tests and the benchmarks.
# The modules are linked PRIVATE (so their sources compile here once) and their include
# directories and definitions are re-exported to whoever links mvs_juce.
add_library(mvs_juce STATIC)
target_link_libraries(mvs_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
    juce::juce_audio_processors juce::juce_audio_utils
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::SYSLIBS)
target_compile_definitions(mvs_juce PUBLIC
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
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  DONT_SET_USING_JUCE_NAMESPACE=1)
if(MVS_BUILD_TESTS)
  # Message-loop tests pump the loop by hand; the deliverables are configured without tests.
  target_compile_definitions(mvs_juce PUBLIC JUCE_MODAL_LOOPS_PERMITTED=1)
endif()
find_package(Threads REQUIRED)
target_link_libraries(mvs_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(mvs_juce INTERFACE $<TARGET_PROPERTY:mvs_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(mvs_juce INTERFACE $<TARGET_PROPERTY:mvs_juce,COMPILE_DEFINITIONS>)
