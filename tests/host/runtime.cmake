target_sources(sorrel_tests PRIVATE
  host/records_test.cpp
  host/think_test.cpp
  host/removal_test.cpp
  host/strings_test.cpp
  host/hostile_input_test.cpp
  host/loader_test.cpp
  host/search_test.cpp
  host/level_start_test.cpp
  host/engine_ops_test.cpp
  host/host_command_test.cpp
  host/physics_test.cpp
  host/pusher_test.cpp
  host/trace_ops_test.cpp
  host/visibility_test.cpp
  host/precache_test.cpp
  host/level_transition_test.cpp
  host/record_bounds_test.cpp)
# Clients: connections, commands, bans, the network build; movement through the real module.
target_sources(sorrel_tests PRIVATE host/clients_test.cpp host/player_movement_test.cpp host/player_size_test.cpp)
# A bot's weapon switch, read from its network picture and messages.
target_sources(sorrel_tests PRIVATE host/bot_weapons_test.cpp)

# A module with no game logic, for the host's own mechanics; and the same
# module refusing every interface version.
foreach(probe sorrel_probe sorrel_probe_refuse)
  add_library(${probe} SHARED host/probe_module.cpp)
  target_link_libraries(${probe} PRIVATE sorrel_common sorrel_warnings)
  set_target_properties(${probe} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
  target_compile_options(${probe} PRIVATE -fno-exceptions)
  if(WIN32)
    # The stdcall binding function under its plain name as well.
    target_link_options(${probe} PRIVATE -Wl,--add-stdcall-alias)
  endif()
endforeach()
target_compile_definitions(sorrel_probe_refuse PRIVATE PROBE_REFUSE)
add_dependencies(sorrel_tests sorrel_probe sorrel_probe_refuse sorrel_host)
