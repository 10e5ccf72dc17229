target_sources(sorrel_tests PRIVATE host/records_test.cpp)
