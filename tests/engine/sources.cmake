target_sources(sorrel_tests PRIVATE engine/binding_test.cpp engine/keyvalue_test.cpp engine/dispatch_test.cpp
  engine/util_soundent_test.cpp)
