# The standalone program "Marvessa Player", binary `marvessa-player`.
#
# Its application shell and entry point on top of the products' shared copy of JUCE and of our
# sources (cmake/MvsProducts.cmake, modal loops off), never mvs_juce, mvs_core or a library built
# on them: the tests' development copy of JUCE, with modal loops on, must never reach the program.

# A fuzzing build instruments every object for libFuzzer: a program made that way serves no one.
if(MVS_BUILD_FUZZ)
  message(STATUS "Fuzzing build: the program is left out")
  return()
endif()

set(MVS_PROGRAM_NAME marvessa-player)
set(MVS_PROGRAM_SOURCES ${MVS_APP_SOURCES} ${CMAKE_SOURCE_DIR}/src/app/Main.cpp)

add_executable(mvs_program ${MVS_PROGRAM_SOURCES} ${MVS_PRODUCT_DEVICES_JUCE_SOURCES})
set_target_properties(mvs_program PROPERTIES OUTPUT_NAME ${MVS_PROGRAM_NAME}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_libraries(mvs_program PRIVATE mvs_product_devices mvs_product_code)
target_compile_definitions(mvs_program PRIVATE
  JUCE_APPLICATION_NAME_STRING="Marvessa Player"
  JUCE_APPLICATION_VERSION_STRING="${MVS_PRODUCT_VERSION}")
# Our warnings on our sources; JUCE's own compile without them, as in every other target.
set_source_files_properties(${MVS_PROGRAM_SOURCES} TARGET_DIRECTORY mvs_program PROPERTIES COMPILE_OPTIONS "${MVS_WARNINGS}")
# The built program, for the end-to-end tests and the benchmarks.
set(MVS_PROGRAM_BINARY "$<TARGET_FILE:mvs_program>")

if(MVS_BUILD_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/program/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/program ${CMAKE_BINARY_DIR}/tests/program)
endif()

# The built program's start, idle CPU and memory, each run on an X server of its own.
if(MVS_BUILD_BENCH AND TARGET mvs_bench_support)
  pkg_check_modules(PROGRAM_BENCH_JACK REQUIRED IMPORTED_TARGET jack)
  add_executable(mvs_bench_program ${CMAKE_SOURCE_DIR}/bench/program.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/ChildProcess.cpp ${CMAKE_SOURCE_DIR}/tests/support/JackDummyServer.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/Sf2Writer.cpp)
  target_include_directories(mvs_bench_program PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/program)
  target_link_libraries(mvs_bench_program PRIVATE mvs_bench_support PkgConfig::PROGRAM_BENCH_JACK)
  target_compile_definitions(mvs_bench_program PRIVATE MVS_PROGRAM_BINARY="${MVS_PROGRAM_BINARY}"
    MVS_TESTDATA_DIR="${MVS_TESTDATA_DIR}")
  add_dependencies(mvs_bench_program mvs_program)
  set_target_properties(mvs_bench_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
