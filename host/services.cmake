target_sources(sorrel_hostlib PRIVATE console.cpp files.cpp log.cpp messages.cpp random.cpp)
