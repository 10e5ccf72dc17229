target_sources(sorrel_tests PRIVATE)
