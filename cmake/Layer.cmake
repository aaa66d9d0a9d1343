# corvane_layer(<target> LABEL <label> [DEPS <targets>...] [LIBS <libraries>...])
#
# One folder is one static library built from every .cpp beside its
# CMakeLists.txt, and one GoogleTest binary built from tests/*.cpp whose
# cases are registered with CTest under the folder's label.
function(corvane_layer target)
  cmake_parse_arguments(L "" "LABEL" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_DEPS} ${L_LIBS})

  if(ARV_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(${target}_tests ${test_sources})
      target_link_libraries(${target}_tests PRIVATE ${target} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
      target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      gtest_discover_tests(${target}_tests
        PROPERTIES LABELS ${L_LABEL}
        DISCOVERY_TIMEOUT 120)
    endif()
  endif()
endfunction()
