target_sources(sorrel_hostlib PRIVATE world.cpp map_parser.cpp collision.cpp map_builder.cpp)
