# corvane_layer(<target> LABEL <label> [QT] [DEPS <targets>...] [LIBS <libraries>...])
#
# One folder is one static library built from every .cpp beside its
# CMakeLists.txt, and one GoogleTest binary built from tests/*.cpp whose
# cases are registered with CTest under the folder's label.
#
# QT marks an application layer: its headers take part in AUTOMOC, and its
# tests use the application test main (arv_app_testing), which runs every
# test offscreen with a fresh temporary HOME and configuration folders.
# moc runs again only when a file it read changes, not when a file joins the
# folder: when the list of files differs from the last configure, the
# autogen stamp of the target is removed so that the build runs moc again.
function(corvane_moc_when_files_change target)
  get_target_property(files ${target} SOURCES)
  string(MD5 digest "${files}")
  if(NOT digest STREQUAL "${ARV_MOC_FILES_${target}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    set(ARV_MOC_FILES_${target} "${digest}" CACHE INTERNAL "")
  endif()
endfunction()

function(corvane_layer target)
  cmake_parse_arguments(L "QT" "LABEL" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(L_QT)
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(APPEND sources ${headers})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_DEPS} ${L_LIBS})
  if(L_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    corvane_moc_when_files_change(${target})
  endif()

  if(ARV_BUILD_TESTS)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      add_executable(${target}_tests ${test_sources})
      target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
      if(L_QT)
        file(GLOB test_headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
        target_sources(${target}_tests PRIVATE ${test_headers})
        set_target_properties(${target}_tests PROPERTIES AUTOMOC ON)
        corvane_moc_when_files_change(${target}_tests)
        target_link_libraries(${target}_tests PRIVATE ${target} arv_app_testing GTest::gtest GTest::gmock Threads::Threads)
        gtest_discover_tests(${target}_tests
          PROPERTIES LABELS ${L_LABEL} ENVIRONMENT QT_QPA_PLATFORM=offscreen
          DISCOVERY_TIMEOUT 120)
      else()
        target_link_libraries(${target}_tests PRIVATE ${target} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
        gtest_discover_tests(${target}_tests
          PROPERTIES LABELS ${L_LABEL}
          DISCOVERY_TIMEOUT 120)
      endif()
    endif()
  endif()
endfunction()
