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
# Sounds, sentences and materials, on the host with the module linked in
# (the fixture of linked_host.h).
target_link_libraries(sorrel_unit_tests PRIVATE sorrel_test_support)
target_sources(sorrel_unit_tests PRIVATE
  unit/linked_host.cpp
  unit/sound_host.cpp
  unit/sentences_test.cpp
  unit/materials_test.cpp
)
# Utilities, client messages and the sound list, on the real host with the
# module code linked in (linked_host.h). The program exports its symbols so
# that the host finds factories by name, as it does in the library.
target_sources(sorrel_unit_tests PRIVATE
  unit/util_random_test.cpp
  unit/util_geometry_test.cpp
  unit/util_world_test.cpp
  unit/util_messages_test.cpp
  unit/soundent_test.cpp
)
target_link_libraries(sorrel_unit_tests PRIVATE sorrel_hostlib)
set_target_properties(sorrel_unit_tests PROPERTIES ENABLE_EXPORTS ON)
# Toggle movement and masters; throws, box sight and planes (fake engine and
# linked host).
target_sources(sorrel_unit_tests PRIVATE
  unit/toggle_test.cpp
  unit/toggle_host_test.cpp
  unit/h_ai_test.cpp
  unit/monster_sight_test.cpp
)
# Studio-model animation on the host, with models compiled in the test.
target_sources(sorrel_unit_tests PRIVATE unit/animation_test.cpp)
target_link_libraries(sorrel_unit_tests PRIVATE sorrel_studio)
# Skill data and the module's reads of its console variables (linked host).
target_sources(sorrel_unit_tests PRIVATE unit/skill_test.cpp)
target_sources(sorrel_unit_tests PRIVATE unit/save_buffer_test.cpp)
# Damage, death, gibs, bullets and radius damage (linked host).
target_sources(sorrel_unit_tests PRIVATE
  unit/combat_host.cpp
  unit/combat_test.cpp
  unit/bullets_test.cpp
)
# The rules interface, single play, the skill refresh and the rules' choice.
target_sources(sorrel_unit_tests PRIVATE unit/rules_test.cpp)
# The client hooks, the network picture and the HUD (linked host).
target_sources(sorrel_unit_tests PRIVATE unit/client_network_test.cpp unit/client_hud_test.cpp unit/client_hooks_test.cpp)
# The world entity: decal indices, the body queue, the level globals (linked host).
target_sources(sorrel_unit_tests PRIVATE unit/world_test.cpp)
# The player entity: spawn, thinks, saved fields, animation, water, suit
# voice and sound (linked host).
target_sources(sorrel_unit_tests PRIVATE
  unit/player_host.cpp
  unit/player_spawn_test.cpp
  unit/player_think_test.cpp
  unit/player_save_test.cpp
  unit/player_anim_test.cpp
  unit/player_water_test.cpp
  unit/player_suit_test.cpp
  unit/player_misc_test.cpp
)
# The kill handling, limits, protection and name rules as plain pieces.
target_sources(sorrel_unit_tests PRIVATE unit/kill_policy_test.cpp)
# Kills under the deathmatch rules: scores, notices, kill lines, policing and bans.
target_sources(sorrel_unit_tests PRIVATE unit/deathmatch_kills_test.cpp)
# The weapon framework, the inventory, ammunition and weapon boxes, with
# weapons of the tests' own (linked host).
target_sources(sorrel_unit_tests PRIVATE
  unit/weapons_host.cpp
  unit/weapon_framework_test.cpp
  unit/inventory_test.cpp
  unit/ammo_box_test.cpp
  unit/srl_util_test.cpp
  unit/deathmatch_answers_test.cpp
  unit/spawn_equipment_test.cpp
  unit/use_aim_test.cpp
)
# Runes: point learning, random kinds, pick-up rules.
target_sources(sorrel_unit_tests PRIVATE unit/runes_test.cpp)
# The player ticks: location, llama drops, freeze, pending bans.
target_sources(sorrel_unit_tests PRIVATE unit/player_ticks_test.cpp)
# The map cycle: the choice by players, the cycle file, the tokens.
target_sources(sorrel_unit_tests PRIVATE unit/map_cycle_test.cpp)
# The player cache: punishment state, observer mode, a full table.
target_sources(sorrel_unit_tests PRIVATE unit/player_cache_test.cpp)
# The chat filters: the llama's bleats, the flood gate's time, the say count.
target_sources(sorrel_unit_tests PRIVATE unit/chat_filters_test.cpp)
# The limits of a map vote's extension.
target_sources(sorrel_unit_tests PRIVATE unit/map_vote_test.cpp)
# The triggers' save tables.
target_sources(sorrel_unit_tests PRIVATE unit/triggers_save_test.cpp)
