target_sources(sorrel_tests PRIVATE engine/binding_test.cpp engine/keyvalue_test.cpp engine/dispatch_test.cpp
  engine/util_soundent_test.cpp)
target_sources(sorrel_tests PRIVATE engine/startup_test.cpp)
target_sources(sorrel_tests PRIVATE engine/save_fields_test.cpp engine/save_entities_test.cpp
  engine/save_globals_test.cpp engine/save_damage_test.cpp engine/save_hostile_test.cpp)
# The rules at level start (script, choice, replacement).
target_sources(sorrel_tests PRIVATE engine/rules_level_test.cpp)
# The client and frame hooks through the host.
target_sources(sorrel_tests PRIVATE engine/client_hooks_test.cpp)
target_sources(sorrel_tests PRIVATE engine/world_start_test.cpp engine/world_keys_test.cpp
  engine/world_decal_test.cpp)
target_sources(sorrel_tests PRIVATE engine/player_host_test.cpp)
# The movement code driving a player across the movement course.
target_sources(sorrel_tests PRIVATE engine/movement_host_test.cpp)
# The deathmatch rules: joining, leaving, limits, intermission, level change.
target_sources(sorrel_tests PRIVATE engine/deathmatch_host_test.cpp)
# The host's bots steering real players.
target_sources(sorrel_tests PRIVATE engine/bots_test.cpp)
# Weapons, ammunition, boxes and impulses through the loaded library.
target_sources(sorrel_tests PRIVATE engine/weapons_host_test.cpp)
# The firearms through the loaded library; the shared random numbers of the
# module's own source give the spread the client predicts.
target_sources(sorrel_tests PRIVATE engine/pistols_host_test.cpp engine/shotgun_host_test.cpp ${PROJECT_SOURCE_DIR}/engine/util_random.cpp)
# The bundled deathmatch maps and map cycle.
target_sources(sorrel_tests PRIVATE engine/bundled_maps_test.cpp)
# The map cycle: order, bounds, bad files.
target_sources(sorrel_tests PRIVATE engine/map_cycle_test.cpp)
# Chat, the chat words and the client's commands.
target_sources(sorrel_tests PRIVATE engine/chat_host_test.cpp)
# The player cache across reconnects.
target_sources(sorrel_tests PRIVATE engine/player_cache_test.cpp)
# The map vote: its close, the won map, the extension, the limits afterwards.
target_sources(sorrel_tests PRIVATE engine/map_vote_test.cpp)
# Triggers, relays and the multi-manager through the host.
target_sources(sorrel_tests PRIVATE engine/triggers_host_test.cpp)
