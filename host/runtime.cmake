target_sources(sorrel_hostlib PRIVATE
  runtime.cpp loader.cpp level.cpp frame.cpp
  engine_ops.cpp engine_ops_world.cpp engine_ops_misc.cpp
  info_buffer.cpp host_commands.cpp server.cpp)
