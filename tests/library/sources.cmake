target_sources(sorrel_tests PRIVATE library/binding_test.cpp library/keyvalue_test.cpp library/dispatch_test.cpp
  library/util_soundent_test.cpp)
target_sources(sorrel_tests PRIVATE library/startup_test.cpp)
target_sources(sorrel_tests PRIVATE library/save_fields_test.cpp library/save_entities_test.cpp
  library/save_globals_test.cpp library/save_damage_test.cpp library/save_hostile_test.cpp
  library/save_links_test.cpp)
# Breakables and pushable crates.
target_sources(sorrel_tests PRIVATE library/breakables_host_test.cpp)
# The rules at level start (script, choice, replacement).
target_sources(sorrel_tests PRIVATE library/rules_level_test.cpp)
# Track changes and gun targets.
target_sources(sorrel_tests PRIVATE library/trackchange_host_test.cpp)
# The bundled yard.
target_sources(sorrel_tests PRIVATE library/yard_map_host_test.cpp)
# The client and frame hooks through the host.
target_sources(sorrel_tests PRIVATE library/client_hooks_test.cpp)
target_sources(sorrel_tests PRIVATE library/world_start_test.cpp library/world_keys_test.cpp
  library/world_decal_test.cpp)
target_sources(sorrel_tests PRIVATE library/player_host_test.cpp)
# The movement code driving a player across the movement course.
target_sources(sorrel_tests PRIVATE library/movement_host_test.cpp)
# The deathmatch rules: joining, leaving, limits, intermission, level change.
target_sources(sorrel_tests PRIVATE library/deathmatch_host_test.cpp)
# The host's bots steering real players.
target_sources(sorrel_tests PRIVATE library/bots_test.cpp)
# Weapons, ammunition, boxes and impulses through the loaded library.
target_sources(sorrel_tests PRIVATE library/weapons_host_test.cpp)
# The firearms through the loaded library; the shared random numbers of the
# module's own source give the spread the client predicts.
target_sources(sorrel_tests PRIVATE library/pistols_host_test.cpp library/shotgun_host_test.cpp library/weapon_story_host_test.cpp library/switch_texts_host_test.cpp library/teamplay_host_test.cpp library/voice_host_test.cpp library/maprules_host_test.cpp library/mp5_host_test.cpp ${PROJECT_SOURCE_DIR}/engine/util_random.cpp)
# Fighting: the crowbar, its throw, death, the death camera and respawn.
target_sources(sorrel_tests PRIVATE library/combat_host_test.cpp)
# The crossbow and its bolts.
target_sources(sorrel_tests PRIVATE library/crossbow_host_test.cpp)
# The tau cannon: its charge, bounces and punches through walls.
target_sources(sorrel_tests PRIVATE library/gauss_host_test.cpp)
# The bundled deathmatch maps and map cycle.
target_sources(sorrel_tests PRIVATE library/bundled_maps_test.cpp)
# The map cycle: order, bounds, bad files.
target_sources(sorrel_tests PRIVATE library/map_cycle_test.cpp)
# Chat, the chat words and the client's commands.
target_sources(sorrel_tests PRIVATE library/chat_host_test.cpp library/wall_clock_test.cpp)
# The operator's server commands through the host.
target_sources(sorrel_tests PRIVATE library/admin_host_test.cpp)
# Observers: modes, targets, watched players who die or leave.
target_sources(sorrel_tests PRIVATE library/observer_host_test.cpp)
# The player cache across reconnects.
target_sources(sorrel_tests PRIVATE library/player_cache_test.cpp)
# The map vote: its close, the won map, the extension, the limits afterwards.
target_sources(sorrel_tests PRIVATE library/map_vote_test.cpp)
# Triggers, relays and the multi-manager through the host.
target_sources(sorrel_tests PRIVATE library/triggers_host_test.cpp)
# The spawn equipment and the published gun and switch masks through the host.
target_sources(sorrel_tests PRIVATE library/spawn_equipment_host_test.cpp)
# Lights and the sun through the host.
target_sources(sorrel_tests PRIVATE library/lights_host_test.cpp)
# Level changes through landmarks and what travels.
target_sources(sorrel_tests PRIVATE library/level_change_host_test.cpp)
# Shooters, blood, shakes, fades, messages, cans and the mortar field.
target_sources(sorrel_tests PRIVATE library/oneshot_effects_host_test.cpp)
# Ambient sounds, room acoustics and speakers.
target_sources(sorrel_tests PRIVATE library/map_sounds_host_test.cpp)
# Box markers, camera points and the player's map entities.
target_sources(sorrel_tests PRIVATE library/markers_host_test.cpp library/player_entities_host_test.cpp)
# Cyclers and the alien-world plants.
target_sources(sorrel_tests PRIVATE library/cyclers_host_test.cpp library/xen_host_test.cpp)
# The explosives: hand grenades, satchels, trip and flash mines, snarks and
# snark mines through the loaded library.
target_sources(sorrel_tests PRIVATE library/handgrenade_host_test.cpp library/satchel_host_test.cpp
  library/snark_host_test.cpp library/tripmine_host_test.cpp)
# Hurt, push, teleport, gravity, ladder and CD-track volumes.
target_sources(sorrel_tests PRIVATE library/trigger_volumes_host_test.cpp)
# Pick-up items, chargers, the hornet gun and the egon through the loaded library.
target_sources(sorrel_tests PRIVATE library/items_host_test.cpp library/chargers_host_test.cpp
  library/hornetgun_host_test.cpp library/egon_host_test.cpp
  library/energy_weapons_match_test.cpp)
# Explosions, sprites, glows, bubbles, beams and lasers through the host.
target_sources(sorrel_tests PRIVATE library/explosion_host_test.cpp library/sprites_host_test.cpp library/beams_host_test.cpp library/effects_save_host_test.cpp)
# The rocket launcher, its rockets and the laser spot through the host.
target_sources(sorrel_tests PRIVATE library/rpg_host_test.cpp)
# Walls, conveyors, fans and pendulums through the host.
target_sources(sorrel_tests PRIVATE library/brush_entities_host_test.cpp)
# Turned brush models in the movement callbacks.
target_sources(sorrel_tests PRIVATE library/turned_ladder_host_test.cpp)
# Doors, buttons, masters and global-state switches through the host.
target_sources(sorrel_tests PRIVATE library/doors_host_test.cpp library/buttons_host_test.cpp)
# The bundled map logic course.
target_sources(sorrel_tests PRIVATE library/works_map_host_test.cpp)
# Lifts through the host.
target_sources(sorrel_tests PRIVATE library/plats_host_test.cpp)
# Path trains through the host.
target_sources(sorrel_tests PRIVATE library/trains_host_test.cpp)
# Track trains through the host.
target_sources(sorrel_tests PRIVATE library/tracktrain_host_test.cpp)
target_sources(sorrel_tests PRIVATE library/tanks_host_test.cpp)
