target_sources(sorrel_hostlib PRIVATE
  runtime.cpp edicts.cpp strings.cpp precaches.cpp loader.cpp level.cpp frame.cpp
  engine_ops.cpp engine_ops_world.cpp engine_ops_misc.cpp
  info_buffer.cpp host_commands.cpp server.cpp
  physics.cpp operation_count.cpp records.cpp)
# What differs between the systems: opening the module and reading its image,
# the terminal, the process's size.
if(WIN32)
  target_sources(sorrel_hostlib PRIVATE module_image_windows.cpp system_windows.cpp)
  target_link_libraries(sorrel_hostlib PUBLIC psapi)
else()
  target_sources(sorrel_hostlib PRIVATE module_image_posix.cpp system_posix.cpp)
endif()
# Clients: connection, player frames and the movement callbacks, the network build.
target_sources(sorrel_hostlib PRIVATE clients.cpp player_frame.cpp network.cpp server_clients.cpp)
# The bots that steer fake clients.
target_sources(sorrel_hostlib PRIVATE bots.cpp)

# Models: studio model files and sprites, and the operations that read them.
target_sources(sorrel_hostlib PRIVATE models.cpp)
target_link_libraries(sorrel_hostlib PUBLIC sorrel_studio)
target_compile_definitions(sorrel_hostlib PRIVATE SORREL_GENERATED_GAME_DIR="${SORREL_GENERATED_GAME_DIR}")
add_dependencies(sorrel_hostlib sorrel_models)
