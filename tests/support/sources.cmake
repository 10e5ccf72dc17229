target_sources(sorrel_test_support PRIVATE support/fixture.cpp)
