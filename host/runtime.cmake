target_sources(sorrel_hostlib PRIVATE runtime.cpp loader.cpp engine_ops.cpp server.cpp)
