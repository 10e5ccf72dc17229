target_sources(sorrel_hostlib PRIVATE console.cpp engine_cvars.cpp files.cpp log.cpp messages.cpp message_fields.cpp random.cpp
  service_commands.cpp)
# The standing wall clock (Options::wallClock): the module's time() imports.
if(WIN32)
  target_sources(sorrel_hostlib PRIVATE clock_windows.cpp)
else()
  target_sources(sorrel_hostlib PRIVATE clock_posix.cpp)
endif()
