# The capture tests' writer (tests/e2e/capture_writer.c: capture_reference::Reading at a steady
# rate) and the type it writes, defined once for the tests and the benchmarks, whichever of them
# the build includes.
if(NOT TARGET capture_writer)
  find_package(CycloneDDS REQUIRED)
  idlc_generate(TARGET capture_reference_types FILES ${PROJECT_SOURCE_DIR}/tests/capture/capture_reference.idl)
  add_executable(capture_writer ${PROJECT_SOURCE_DIR}/tests/e2e/capture_writer.c)
  target_link_libraries(capture_writer PRIVATE capture_reference_types CycloneDDS::ddsc)
endif()
