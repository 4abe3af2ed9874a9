# Shared build settings for our own targets.

if(QDX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QDX_FUZZ)
  # Coverage for every library the fuzz targets link; the targets add -fsanitize=fuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings are errors in our own code.
function(qdx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
endfunction()

# A static library from every .cpp under the calling folder (recursively).
function(qdx_static_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    # A folder whose sources are still to come builds as an empty library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  qdx_warnings(${name})
endfunction()

# One GoogleTest executable from every .cpp in the calling folder.
#   qdx_test_suite(NAME LIBS lib1 lib2 ...)
function(qdx_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${srcs})
  qdx_warnings(test_${name})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE
    QDX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QDX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    QDX_BUILD_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 300)
endfunction()

# One Google Benchmark executable from one source file.
#   qdx_bench(NAME SOURCE file.cpp LIBS ...)
function(qdx_bench name)
  cmake_parse_arguments(ARG "" "SOURCE" "LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCE})
  qdx_warnings(bench_${name})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(bench_${name} PRIVATE QDX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# The module Contents/MacOS/<NAME> of <NAME>.plugin: the whole plug-in library
# LIBRARY in one module that exports only its factory FACTORY and the option
# model's plain accessors. The accessor names are read from their header, so
# the export list follows it.
#   qdx_plugin_module(NAME Huemaster LIBRARY huemaster FACTORY HuemasterPluginFactory)
function(qdx_plugin_module)
  cmake_parse_arguments(ARG "" "NAME;LIBRARY;FACTORY" "" ${ARGN})
  set(target ${ARG_NAME}_module)
  set(exports_script ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.exports)
  set(accessors_header ${PROJECT_SOURCE_DIR}/ppdx/PPDXAccessors.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${accessors_header})
  file(READ ${accessors_header} accessors_text)
  string(REGEX MATCH "extern \"C\" {.*}  // extern \"C\"" accessors_text "${accessors_text}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*\\(" accessor_calls "${accessors_text}")
  set(exported "  global:\n    ${ARG_FACTORY};\n")
  foreach(call IN LISTS accessor_calls)
    string(REGEX REPLACE "\\($" "" name "${call}")
    string(APPEND exported "    ${name};\n")
  endforeach()
  file(WRITE ${exports_script} "{\n${exported}  local:\n    *;\n};\n")

  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  file(WRITE ${stub} "// Everything comes from the ${ARG_LIBRARY} library.\n")
  add_library(${target} MODULE ${stub})
  qdx_warnings(${target})
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_LIBRARY}>")
  target_compile_options(${target} PRIVATE -fvisibility=hidden)
  # The accessors' object is pulled in by naming one of them.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined -Wl,-u,Keyword
    -Wl,--version-script=${exports_script})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_NAME} PREFIX "" SUFFIX ""
    LINK_DEPENDS ${exports_script}
    LIBRARY_OUTPUT_DIRECTORY ${QDX_BUNDLES_DIR}/${ARG_NAME}.plugin/Contents/MacOS)
endfunction()
