# morvex_layer(name [DIR dir] [RECURSE] DEPS ...): a static library of every .cpp in src/<name> (or DIR), with
# RECURSE also in its subfolders.
function(morvex_layer name)
  cmake_parse_arguments(L "RECURSE" "DIR" "DEPS" ${ARGN})
  if(NOT L_DIR)
    set(L_DIR src/${name})
  endif()
  if(L_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${L_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(morvex_${name} STATIC ${srcs})
  target_include_directories(morvex_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(morvex_${name} PUBLIC ${L_DEPS})
  if(name STREQUAL "platform_qt" OR name STREQUAL "display" OR name STREQUAL "shell")
    set_target_properties(morvex_${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# morvex_unit_tests(layer): one GoogleTest executable of tests/unit/<layer>/*.cpp, one CTest entry per case.
function(morvex_unit_tests layer)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${layer}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(unit_${layer} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  target_link_libraries(unit_${layer} PRIVATE morvex_${layer} GTest::gtest GTest::gmock test_support)
  gtest_discover_tests(unit_${layer}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS unit ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORVEX_SHARED_DATA=${MORVEX_SHARED_DATA};MORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
