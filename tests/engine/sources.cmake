target_sources(sorrel_tests PRIVATE engine/binding_test.cpp engine/keyvalue_test.cpp engine/dispatch_test.cpp
  engine/util_soundent_test.cpp)
target_sources(sorrel_tests PRIVATE engine/startup_test.cpp)
target_sources(sorrel_tests PRIVATE engine/save_fields_test.cpp engine/save_entities_test.cpp
  engine/save_globals_test.cpp engine/save_damage_test.cpp)
