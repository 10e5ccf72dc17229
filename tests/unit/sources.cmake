target_sources(sorrel_unit_tests PRIVATE unit/fake_engine.cpp unit/entity_framework_test.cpp unit/entity_events_test.cpp unit/entity_queries_test.cpp)
target_sources(sorrel_unit_tests PRIVATE
  unit/pm_world.cpp
  unit/pm_ground_test.cpp
  unit/pm_jump_test.cpp
  unit/pm_duck_test.cpp
  unit/pm_water_test.cpp
  unit/pm_ladder_test.cpp
  unit/pm_contact_test.cpp
  unit/pm_driver_test.cpp
  unit/pm_materials_test.cpp
  unit/pm_math_test.cpp
)
