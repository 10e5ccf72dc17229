target_sources(sorrel_hostlib PRIVATE console.cpp engine_cvars.cpp files.cpp log.cpp messages.cpp message_fields.cpp random.cpp
  service_commands.cpp)
