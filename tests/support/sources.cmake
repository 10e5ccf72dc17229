target_sources(sorrel_test_support PRIVATE support/fixture.cpp support/host_run.cpp)
target_include_directories(sorrel_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The probe modules and the host command, for the host's own tests.
target_compile_definitions(sorrel_test_support PRIVATE
  SORREL_PROBE_MODULE="$<TARGET_FILE:sorrel_probe>"
  SORREL_PROBE_REFUSE_MODULE="$<TARGET_FILE:sorrel_probe_refuse>"
  SORREL_HOST_COMMAND="$<TARGET_FILE:sorrel_host>")
