target_sources(sorrel_tests PRIVATE
  host/map_parser_test.cpp
  host/trace_test.cpp
  host/trace_filter_test.cpp
  host/contents_test.cpp
  host/map_builder_test.cpp)
# The bundled maps are read from the source tree's game directory.
set_source_files_properties(host/map_builder_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "SORREL_GAME_DIR=\"${PROJECT_SOURCE_DIR}/game\"")
