target_sources(sorrel_unit_tests PRIVATE unit/placeholder_test.cpp)
