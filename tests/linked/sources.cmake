target_sources(sorrel_unit_tests PRIVATE linked/fake_engine.cpp linked/entity_framework_test.cpp linked/entity_events_test.cpp linked/entity_queries_test.cpp)
target_sources(sorrel_unit_tests PRIVATE
  linked/pm_world.cpp
  linked/pm_ground_test.cpp
  linked/pm_jump_test.cpp
  linked/pm_duck_test.cpp
  linked/pm_water_test.cpp
  linked/pm_ladder_test.cpp
  linked/pm_contact_test.cpp
  linked/pm_driver_test.cpp
  linked/pm_materials_test.cpp
  linked/pm_math_test.cpp
)
# Sounds, sentences and materials, on the host with the module linked in
# (the fixture of linked_host.h).
target_link_libraries(sorrel_unit_tests PRIVATE sorrel_test_support)
target_sources(sorrel_unit_tests PRIVATE
  linked/linked_host.cpp
  linked/sound_host.cpp
  linked/sentences_test.cpp
  linked/materials_test.cpp
)
# Utilities, client messages and the sound list, on the real host with the
# module code linked in (linked_host.h). The program exports its symbols so
# that the host finds factories by name, as it does in the library.
target_sources(sorrel_unit_tests PRIVATE
  linked/util_random_test.cpp
  linked/util_geometry_test.cpp
  linked/util_world_test.cpp
  linked/util_messages_test.cpp
  linked/soundent_test.cpp
)
target_link_libraries(sorrel_unit_tests PRIVATE sorrel_hostlib)
set_target_properties(sorrel_unit_tests PROPERTIES ENABLE_EXPORTS ON)
# Toggle movement and masters; throws, box sight and planes (fake engine and
# linked host).
target_sources(sorrel_unit_tests PRIVATE
  linked/toggle_test.cpp
  linked/toggle_host_test.cpp
  linked/h_ai_test.cpp
  linked/monster_sight_test.cpp
)
# Studio-model animation on the host, with models compiled in the test.
target_sources(sorrel_unit_tests PRIVATE linked/animation_test.cpp)
target_link_libraries(sorrel_unit_tests PRIVATE sorrel_studio)
# Skill data and the module's reads of its console variables (linked host).
target_sources(sorrel_unit_tests PRIVATE linked/skill_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/save_buffer_test.cpp)
# Damage, death, gibs, bullets and radius damage (linked host).
target_sources(sorrel_unit_tests PRIVATE
  linked/combat_host.cpp
  linked/combat_test.cpp
  linked/bullets_test.cpp
)
# The rules interface, single play, the skill refresh and the rules' choice.
target_sources(sorrel_unit_tests PRIVATE linked/rules_test.cpp)
# The client hooks, the network picture and the HUD (linked host).
target_sources(sorrel_unit_tests PRIVATE linked/client_network_test.cpp linked/client_hud_test.cpp linked/client_hooks_test.cpp)
# The world entity: decal indices, the body queue, the level globals (linked host).
target_sources(sorrel_unit_tests PRIVATE linked/world_test.cpp)
# The player entity: spawn, thinks, saved fields, animation, water, suit
# voice and sound (linked host).
target_sources(sorrel_unit_tests PRIVATE
  linked/player_host.cpp
  linked/player_spawn_test.cpp
  linked/player_think_test.cpp
  linked/player_save_test.cpp
  linked/player_anim_test.cpp
  linked/player_water_test.cpp
  linked/player_suit_test.cpp
  linked/player_misc_test.cpp
)
# The kill handling, limits, protection and name rules as plain pieces.
target_sources(sorrel_unit_tests PRIVATE linked/kill_policy_test.cpp)
# Kills under the deathmatch rules: scores, notices, kill lines, policing and bans.
target_sources(sorrel_unit_tests PRIVATE linked/deathmatch_kills_test.cpp)
# The weapon framework, the inventory, ammunition and weapon boxes, with
# weapons of the tests' own (linked host).
target_sources(sorrel_unit_tests PRIVATE
  linked/weapons_host.cpp
  linked/weapon_framework_test.cpp
  linked/inventory_test.cpp
  linked/ammo_box_test.cpp
  linked/srl_util_test.cpp
  linked/deathmatch_answers_test.cpp
  linked/spawn_equipment_test.cpp
  linked/use_aim_test.cpp
)
# Runes: point learning, random kinds, pick-up rules.
target_sources(sorrel_unit_tests PRIVATE linked/runes_test.cpp)
# The player ticks: location, llama drops, freeze, pending bans.
target_sources(sorrel_unit_tests PRIVATE linked/player_ticks_test.cpp)
# The engine spectator clients on the host.
target_sources(sorrel_unit_tests PRIVATE linked/spectator_test.cpp)
# The map cycle: the choice by players, the cycle file, the tokens.
target_sources(sorrel_unit_tests PRIVATE linked/map_cycle_test.cpp)
# The player cache: punishment state, observer mode, a full table.
target_sources(sorrel_unit_tests PRIVATE linked/player_cache_test.cpp)
# The chat filters: the llama's bleats, the flood gate's time, the say count.
target_sources(sorrel_unit_tests PRIVATE linked/chat_filters_test.cpp)
# The limits of a map vote's extension.
target_sources(sorrel_unit_tests PRIVATE linked/map_vote_test.cpp)
# The triggers' save tables.
target_sources(sorrel_unit_tests PRIVATE linked/triggers_save_test.cpp linked/maprules_save_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/cyclers_save_test.cpp)
# The grenade: fuse, blast, radius damage, bounce and the rune blasts.
target_sources(sorrel_unit_tests PRIVATE linked/grenade_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/items_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/hornet_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/egon_test.cpp)
# The explosives' save tables.
target_sources(sorrel_unit_tests PRIVATE linked/explosives_save_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/firearms_save_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/effects_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/rpg_test.cpp)
# The save tables of the brush entities, doors, buttons and masters.
target_sources(sorrel_unit_tests PRIVATE linked/movers_save_test.cpp)
target_sources(sorrel_unit_tests PRIVATE linked/breakables_save_test.cpp)
# env_global's modes and a momentary door's fractions.
target_sources(sorrel_unit_tests PRIVATE linked/global_switch_test.cpp)
# The track graph: links, alternate paths, the nearest node, the look-ahead.
target_sources(sorrel_unit_tests PRIVATE linked/paths_test.cpp)
# A track train's speed steps.
target_sources(sorrel_unit_tests PRIVATE linked/tracktrain_speed_test.cpp)
# The hand grenade of a grenade-rune carrier (linked host).
target_sources(sorrel_unit_tests PRIVATE linked/handgrenade_rune_test.cpp)
# The test programs' own main (Windows only; empty elsewhere).
target_sources(sorrel_unit_tests PRIVATE linked/test_main_test.cpp)
